// Outline compositing: a table page selects, per pixel, one entry of a
// script array whose top byte is an operation and whose low 24 bits are a
// colour K (0x00BBGGRR).
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <cstdint>
#include <span>

namespace quoril::graphics {

// src and dst 24-bit, table 8-bit; the clipped pair covers the source and
// the table page at the same place. `entries` has at least 256 elements.
// Per pixel with operation o, A = o & 15, B = o & 0x30:
//   0              D = S                    alpha D = source alpha
//   1-63, B = 0    D = (A * D + (15 - A) * S) / 15, alpha as above
//   1-63, B = 16   D = min(255, S + K),     alpha as above
//   1-63, B = 32   D = max(0, S - K),       alpha as above
//   1-63, B = 48   unchanged
//   64-127, B = 16 D = min(255, D + K);  B = 32 D = max(0, D - K); else
//                  unchanged; alpha unchanged
//   128            D = K, alpha D = (alpha D * source alpha) >> 8
//   129-191        D = K, alpha D = min(alpha D, source alpha, 17 * A)
//   192-255        unchanged
// Alpha is touched only when both pages have alpha pages.
void outlineCopy(const Page& src, Rect s, const Page& table, Page& dst, Rect d, std::span<const int32_t> entries);

} // namespace quoril::graphics
