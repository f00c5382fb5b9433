// The row walk of every copy between two rectangles: top down when the
// destination lies above the source, bottom up otherwise, with a row that
// overlaps itself on one page copied aside first, so a copy within one page
// reads what the source held before the call.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <cstring>
#include <vector>

namespace quoril::graphics {

// f(sourceRow, destinationRow, i) for each row i of the clipped pair; the
// pointers are at the rectangles' first pixels.
template <typename F>
void eachRow(const Page& src, const Rect& s, Page& dst, const Rect& d, F&& f)
{
    bool samePage = &src == &dst;
    bool topDown = d.y < s.y;
    std::vector<uint8_t> aside;
    size_t rowBytes = static_cast<size_t>(s.w) * src.bytesPerPixel();
    if (samePage && s.y == d.y)
        aside.resize(rowBytes);
    for (int32_t k = 0; k < s.h; ++k) {
        int32_t i = topDown ? k : s.h - 1 - k;
        const uint8_t* sp = src.at(s.x, s.y + i);
        if (!aside.empty()) {
            std::memcpy(aside.data(), sp, rowBytes);
            sp = aside.data();
        }
        f(sp, dst.at(d.x, d.y + i), i);
    }
}

} // namespace quoril::graphics
