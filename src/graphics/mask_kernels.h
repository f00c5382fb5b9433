// Kernels that combine 8-bit alpha masks, and the table-driven rewrite of
// an alpha page.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <array>
#include <cstdint>

namespace quoril::graphics {

using AlphaTable = std::array<uint8_t, 256>;

// Both 8-bit, clipped pair: d = (d * (s + 1)) >> 8.
void mulCopy(const Page& src, Rect s, Page& dst, Rect d);
// Both 8-bit, clipped pair: d = 255 - (((255 - d) * (256 - s)) >> 8).
void revMulCopy(const Page& src, Rect s, Page& dst, Rect d);
// Over the top-left min(width) x min(height) region: dst = table[src].
void applyAlphaTable(const Page& src, Page& dst, const AlphaTable& table);
// Exchanges the contents of two rectangles of equal size (pages of one
// format), rows in the overlap-safe order.
void swapRects(Page& a, Rect ra, Page& b, Rect rb);

} // namespace quoril::graphics
