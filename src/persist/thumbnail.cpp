// The thumbnail sampler and placing thumbnails into pages.
#include "persist/thumbnail.h"

#include <cstring>

namespace quoril::persist {

// Shrinks part of a page into packed three-byte pixels and copies such pixels back into a page.
// Both directions use this check before touching page memory. The sums are 64-bit, so a large x
// plus width cannot overflow into a false fit.
bool sourceFits(const graphics::Page& page, const graphics::Rect& r)
{
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && int64_t(r.x) + r.w <= page.width &&
        int64_t(r.y) + r.h <= page.height;
}

std::vector<uint8_t> sampleThumbnail(
    const graphics::Page& page, const graphics::Rect& source, int32_t width, int32_t height)
{
    // A refused source gives this zeroed, full-sized buffer back.
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3, 0);
    if (page.is8bit || !sourceFits(page, source) || width <= 0 || height <= 0)
        return out;
    int32_t cw = source.w / width;
    int32_t ch = source.h / height;
    // A cell 10 wide and high is sampled at (2,2), (8,4), (6,8) and (4,6), no two in one row or
    // column.
    const int32_t dx[4] = {cw / 5, 4 * cw / 5, 3 * cw / 5, 2 * cw / 5};
    const int32_t dy[4] = {ch / 5, 2 * ch / 5, 4 * ch / 5, 3 * ch / 5};
    uint8_t* o = out.data();
    for (int32_t y = 0; y < height; ++y) {
        int32_t top = source.y + static_cast<int32_t>(int64_t(y) * source.h / height);
        for (int32_t x = 0; x < width; ++x) {
            // Scaling from the whole width spreads the remainder: for 640 to 100, the last cell
            // starts at 633, where steps of 6 would reach only 594.
            int32_t left = source.x + static_cast<int32_t>(int64_t(x) * source.w / width);
            for (int channel = 0; channel < 3; ++channel) {
                // At most 4 * 255 = 1020, which the shift brings back to 255.
                unsigned sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += page.at(left + dx[k], top + dy[k])[channel];
                *o++ = static_cast<uint8_t>(sum >> 2);
            }
        }
    }
    return out;
}

bool placeThumbnail(graphics::Page& page, const Thumbnail& t, int32_t x, int32_t y)
{
    if (page.is8bit || !t.held() || t.pixels.size() != size_t(t.width) * t.height * 3)
        return false;
    // Checked before the first row, so nothing is drawn in part.
    if (!sourceFits(page, {x, y, static_cast<int32_t>(t.width), static_cast<int32_t>(t.height)}))
        return false;
    size_t row = size_t(t.width) * 3;
    for (uint32_t r = 0; r < t.height; ++r)
        std::memcpy(page.at(x, y + static_cast<int32_t>(r)), t.pixels.data() + r * row, row);
    return true;
}

} // namespace quoril::persist
