// Mask combination, alpha tables and rectangle swaps.
#include "graphics/mask_kernels.h"

#include "graphics/row_order.h"

#include <algorithm>

namespace quoril::graphics {

// Scales the destination by the mask. The + 1 makes 255 keep a value exactly, while 0 clears it:
// 200 under mask 127 gives 200 * 128 >> 8 = 100.
void mulCopy(const Page& src, Rect s, Page& dst, Rect d)
{
    eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t) {
        for (int32_t x = 0; x < s.w; ++x)
            dp[x] = static_cast<uint8_t>((dp[x] * (sp[x] + 1)) >> 8);
    });
}

// The same scaling on the distance to 255: mask 0 changes nothing, 255 gives 255, and 55 under 128
// gives 255 - 100 = 155.
void revMulCopy(const Page& src, Rect s, Page& dst, Rect d)
{
    eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t) {
        for (int32_t x = 0; x < s.w; ++x)
            dp[x] = static_cast<uint8_t>(255 - (((255 - dp[x]) * (256 - sp[x])) >> 8));
    });
}

// Both pages must be 8-bit. Destination pixels beyond the shared area keep their values.
void applyAlphaTable(const Page& src, Page& dst, const AlphaTable& table)
{
    int32_t w = std::min(src.width, dst.width);
    int32_t h = std::min(src.height, dst.height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* sp = src.row(y);
        uint8_t* dp = dst.row(y);
        for (int32_t x = 0; x < w; ++x)
            dp[x] = table[sp[x]];
    }
}

// Both pages need the same depth, and the size comes from `ra` alone.
void swapRects(Page& a, Rect ra, Page& b, Rect rb)
{
    size_t n = static_cast<size_t>(ra.w) * a.bytesPerPixel();
    std::vector<uint8_t> row(n);
    // Rows go in the order a copy from a to b would take.
    eachRow(a, ra, b, rb, [&](const uint8_t*, uint8_t*, int32_t i) {
        uint8_t* pa = a.at(ra.x, ra.y + i);
        uint8_t* pb = b.at(rb.x, rb.y + i);
        std::memcpy(row.data(), pa, n);
        // The two rows may overlap on one page, hence memmove; the saved row is written last and
        // wins there.
        std::memmove(pa, pb, n);
        std::memcpy(pb, row.data(), n);
    });
}

} // namespace quoril::graphics
