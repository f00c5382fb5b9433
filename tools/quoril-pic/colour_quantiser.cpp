// Median cut: boxes of colours are split at the weighted median of their
// widest channel until there are 256, and each box gives its mean colour.
#include "colour_quantiser.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace quoril::tools {

namespace {

struct Colour {
    std::array<uint8_t, 3> bgr;
    uint32_t count;
};

uint32_t key(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }


} // namespace

graphics::Page* quantise(const graphics::Page& page, graphics::PageList& pages)
{
    std::unordered_map<uint32_t, uint32_t> histogram;
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
            ++histogram[key(page.at(x, y))];
    std::vector<Colour> colours;
    colours.reserve(histogram.size());
    for (auto [k, n] : histogram)
        colours.push_back({{uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16)}, n});
    // A fixed order, so the same picture always gives the same palette.
    std::sort(colours.begin(), colours.end(), [](const Colour& a, const Colour& b) { return a.bgr < b.bgr; });

    std::vector<std::pair<size_t, size_t>> boxes {{0, colours.size()}};
    auto spanOf = [&](std::pair<size_t, size_t> b, int& channel) {
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            uint8_t lo = 255, hi = 0;
            for (size_t i = b.first; i < b.second; ++i) {
                lo = std::min(lo, colours[i].bgr[c]);
                hi = std::max(hi, colours[i].bgr[c]);
            }
            if (hi - lo > best) {
                best = hi - lo;
                channel = c;
            }
        }
        return best;
    };
    while (boxes.size() < 256) {
        // Split the box with the widest spread of colours.
        size_t pick = boxes.size();
        int pickSpan = 0, pickChannel = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].second - boxes[b].first < 2)
                continue;
            int channel = 0;
            int span = spanOf(boxes[b], channel);
            if (span > pickSpan) {
                pickSpan = span;
                pick = b;
                pickChannel = channel;
            }
        }
        if (pick == boxes.size())
            break;
        auto [begin, end] = boxes[pick];
        std::sort(colours.begin() + begin, colours.begin() + end,
            [c = pickChannel](const Colour& a, const Colour& b) { return a.bgr[c] < b.bgr[c]; });
        uint64_t total = 0;
        for (size_t i = begin; i < end; ++i)
            total += colours[i].count;
        uint64_t half = 0;
        size_t middle = begin + 1;
        for (size_t i = begin; i < end - 1; ++i) {
            half += colours[i].count;
            middle = i + 1;
            if (half * 2 >= total)
                break;
        }
        boxes[pick] = {begin, middle};
        boxes.push_back({middle, end});
    }

    graphics::Page* out = pages.create(page.width, page.height, true);
    graphics::Palette& palette = *out->palette;
    palette.fill({});
    for (size_t b = 0; b < boxes.size(); ++b) {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = boxes[b].first; i < boxes[b].second; ++i) {
            for (int c = 0; c < 3; ++c)
                sum[c] += uint64_t(colours[i].bgr[c]) * colours[i].count;
            n += colours[i].count;
        }
        if (n)
            palette[b] = {uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n), uint8_t((sum[2] + n / 2) / n), 0};
    }
    // Each colour maps to its nearest entry (exact when there are few).
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (const Colour& c : colours) {
        int best = 0;
        int bestDistance = INT32_MAX;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int db = c.bgr[0] - palette[i].blue, dg = c.bgr[1] - palette[i].green, dr = c.bgr[2] - palette[i].red;
            int d = db * db + 2 * dg * dg + dr * dr;
            if (d < bestDistance) {
                bestDistance = d;
                best = int(i);
            }
        }
        nearest[key(c.bgr.data())] = uint8_t(best);
    }
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
            out->at(x, y)[0] = nearest[key(page.at(x, y))];
    return out;
}

} // namespace quoril::tools
