// Median cut: boxes of colours are split at the weighted median of their
// widest channel until there are 256, and each box gives its mean colour
// to the colours in it. Grey pictures take the grey ramp instead.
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

bool allGrey(const graphics::Page& page)
{
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
            const uint8_t* p = page.at(x, y);
            if (p[0] != p[1] || p[1] != p[2])
                return false;
        }
    return true;
}

} // namespace

graphics::Page* quantise(const graphics::Page& page, graphics::PageList& pages)
{
    // A grey picture keeps each level as its index on the grey ramp, so a
    // grey PNG gives a companion of transparency, whose indices are the
    // transparency itself.
    if (allGrey(page)) {
        graphics::Page* out = pages.create(page.width, page.height, true);
        for (int i = 0; i < 256; ++i)
            (*out->palette)[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        for (int32_t y = 0; y < page.height; ++y)
            for (int32_t x = 0; x < page.width; ++x)
                out->at(x, y)[0] = page.at(x, y)[0];
        return out;
    }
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

    struct Box {
        size_t begin, end;
        int span = 0;    // widest channel's range; 0 for a box that cannot split
        int channel = 0; // that channel
    };
    auto measure = [&](Box& b) {
        b.span = 0;
        if (b.end - b.begin < 2)
            return;
        for (int c = 0; c < 3; ++c) {
            uint8_t lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, colours[i].bgr[c]);
                hi = std::max(hi, colours[i].bgr[c]);
            }
            if (hi - lo > b.span) {
                b.span = hi - lo;
                b.channel = c;
            }
        }
    };
    std::vector<Box> boxes {{0, colours.size()}};
    measure(boxes[0]);
    while (boxes.size() < 256) {
        // Split the box with the widest spread of colours.
        size_t pick = 0;
        for (size_t b = 1; b < boxes.size(); ++b)
            if (boxes[b].span > boxes[pick].span)
                pick = b;
        if (boxes[pick].span == 0)
            break;
        Box whole = boxes[pick];
        std::sort(colours.begin() + whole.begin, colours.begin() + whole.end,
            [c = whole.channel](const Colour& a, const Colour& b) { return a.bgr[c] < b.bgr[c]; });
        uint64_t total = 0;
        for (size_t i = whole.begin; i < whole.end; ++i)
            total += colours[i].count;
        uint64_t half = 0;
        size_t middle = whole.begin + 1;
        for (size_t i = whole.begin; i < whole.end - 1; ++i) {
            half += colours[i].count;
            middle = i + 1;
            if (half * 2 >= total)
                break;
        }
        boxes[pick] = {whole.begin, middle};
        boxes.push_back({middle, whole.end});
        measure(boxes[pick]);
        measure(boxes.back());
    }

    graphics::Page* out = pages.create(page.width, page.height, true);
    graphics::Palette& palette = *out->palette;
    palette.fill({});
    for (size_t b = 0; b < boxes.size(); ++b) {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
            for (int c = 0; c < 3; ++c)
                sum[c] += uint64_t(colours[i].bgr[c]) * colours[i].count;
            n += colours[i].count;
        }
        if (n)
            palette[b] = {uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n), uint8_t((sum[2] + n / 2) / n), 0};
    }
    // Each colour takes the entry of its box (its own colour when there are
    // at most 256); the histogram becomes the map from colour to index.
    for (size_t b = 0; b < boxes.size(); ++b)
        for (size_t i = boxes[b].begin; i < boxes[b].end; ++i)
            histogram[key(colours[i].bgr.data())] = static_cast<uint32_t>(b);
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
            out->at(x, y)[0] = static_cast<uint8_t>(histogram[key(page.at(x, y))]);
    return out;
}

} // namespace quoril::tools
