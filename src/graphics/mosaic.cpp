// The mosaic cells.
#include "graphics/mosaic.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quoril::graphics {

// Paints the destination rectangle in n x n cells, each a flat colour averaged from three random
// pixels of the same cell in the source rectangle. Cells run row by row, left to right, and each
// painted cell draws six numbers from the shared generator, so the picture depends on its state at
// the call. Cells cut to nothing draw no numbers.
void makeMosaic(const Page& src, Rect s, Page& dst, Rect d, int32_t n, MosaicRandom& random)
{
    // On one page the cells already drawn must not feed later samples: the
    // samples come from a copy of the source rectangle.
    std::vector<uint8_t> copy;
    const uint8_t* base = src.at(s.x, s.y);
    ptrdiff_t stride = src.stride;
    if (&src == &dst) {
        size_t rowBytes = static_cast<size_t>(s.w) * 3;
        copy.resize(rowBytes * s.h);
        for (int32_t y = 0; y < s.h; ++y)
            std::memcpy(copy.data() + y * rowBytes, src.at(s.x, s.y + y), rowBytes);
        // The copy holds packed rows starting at the rectangle's corner, so cell offsets address
        // it just as they address the page.
        base = copy.data();
        stride = static_cast<ptrdiff_t>(rowBytes);
    }
    // Halving the remainder centres the grid: with d.x = 0, d.w = 10, n = 4 the start is -3, and
    // the cells cover 0-1, 1-5, 5-9 and 9-10.
    const int64_t startX = int64_t(d.x) + (d.w % n) / 2 - n;
    const int64_t startY = int64_t(d.y) + (d.h % n) / 2 - n;
    for (int64_t cy = startY; cy < int64_t(d.y) + d.h; cy += n) {
        int64_t top = std::max<int64_t>(cy, d.y);
        int64_t bottom = std::min<int64_t>(cy + n, int64_t(d.y) + d.h);
        // The first row is empty when d.h mod n is 0 or 1; skipping it also keeps ch from being a
        // zero divisor below.
        if (bottom <= top)
            continue;
        for (int64_t cx = startX; cx < int64_t(d.x) + d.w; cx += n) {
            int64_t left = std::max<int64_t>(cx, d.x);
            int64_t right = std::min<int64_t>(cx + n, int64_t(d.x) + d.w);
            if (right <= left)
                continue;
            auto cw = static_cast<int32_t>(right - left);
            auto ch = static_cast<int32_t>(bottom - top);
            // Offsets of the cell inside the rectangle, the same for source
            // and destination.
            auto ox = static_cast<int32_t>(left - d.x);
            auto oy = static_cast<int32_t>(top - d.y);
            int sum[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                int32_t row = random.next() % ch;
                int32_t column = random.next() % cw;
                const uint8_t* p = base + (oy + row) * stride + 3 * (ox + column);
                for (int c = 0; c < 3; ++c)
                    sum[c] += p[c];
            }
            uint8_t colour[3] = {uint8_t(sum[0] / 3), uint8_t(sum[1] / 3), uint8_t(sum[2] / 3)};
            uint8_t* first = dst.at(static_cast<int32_t>(left), static_cast<int32_t>(top));
            for (int32_t x = 0; x < cw; ++x)
                std::memcpy(first + 3 * x, colour, 3);
            for (int32_t y = 1; y < ch; ++y)
                std::memcpy(dst.at(static_cast<int32_t>(left), static_cast<int32_t>(top) + y), first,
                    static_cast<size_t>(cw) * 3);
        }
    }
}

} // namespace quoril::graphics
