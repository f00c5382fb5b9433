// The copy kernels shared by the drawing calls, the text renderer and the
// frame composition. Each takes a source and a destination rectangle of
// equal size that are already clipped (clipRectPair). Rows are visited top
// down when the destination lies above the source and bottom up otherwise,
// and a row that overlaps itself on one page is read before it is written,
// so copies within one page come out as if the source had been taken first.
// Transparency t: 0 opaque (the source replaces the destination) to 255
// invisible; values outside 0..255 count as the nearest end unless a kernel
// says otherwise.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <cstdint>

namespace quoril::graphics {

// 8->8 copies indices, 8->24 writes each index's palette colour, 24->24
// copies bytes; 24->8 does nothing.
void plainCopy(const Page& src, Rect s, Page& dst, Rect d);

// Per byte d = ((t + 1) * d + (256 - t) * s) >> 8, so t = 0 gives the source
// and t = 255 the destination exactly. 8->8 blends index bytes, 8->24 the
// palette colour of the source index; 24->8 does nothing.
void translucentCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t);

// Source pixels weighted by the source's alpha value a at the same position
// and by t: with w = a + t + 1, w >= 255 leaves the pixel, w <= 2 copies the
// source, otherwise each channel becomes (w * d + (257 - w) * s) >> 8.
// Nothing happens for t >= 255. Afterwards a destination alpha page takes
// dA = (dA * (a + 1)) >> 8 over the rectangle. Sources 8-bit (through the
// palette) or 24-bit, destination 24-bit; a source without an alpha page,
// or an 8-bit destination, does nothing.
void alphaCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t);
// The same with an alpha page given apart from the source (a picture's
// companion, a table-made alpha page); it must have the source's size.
void alphaCopyThrough(const Page& src, const Page& alpha, Rect s, Page& dst, Rect d, int32_t t);

// Fills with one colour (0x00BBGGRR) through a transparency mask m: m >= 254
// leaves the pixel, m <= 1 writes the colour, otherwise each channel becomes
// ((m + 1) * d + (256 - m) * c) >> 8. A destination alpha page takes
// dA = (dA * (m + 1)) >> 8. Mask 8-bit, destination 24-bit.
void maskFill(const Page& mask, Rect m, Page& dst, Rect d, uint32_t colour);

// Draw mode 1: t >= 255 nothing; t <= 0: d = min(255, d + s); otherwise
// d = min(255, d + (((255 - t) * s) >> 8)). 24->24 only.
void additiveCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t);
// Draw mode 3: b = t + 1 limited to 1..256;
// d = (b * d + (256 - b) * ((d * (s + 1)) >> 8)) >> 8. 24->24 only.
void multiplicativeCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t);
// Draw mode 4: t >= 255 nothing; t <= 0: d = max(d, s); otherwise
// d = (t * d + (256 - t) * max(d, s)) >> 8. 24->24 only.
void lightenCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t);

} // namespace quoril::graphics
