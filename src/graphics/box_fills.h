// Fills and colour effects over one rectangle of one page. Each takes a
// rectangle already clipped to the page (clipRect); colours are 0x00BBGGRR.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <cstdint>

namespace quoril::graphics {

// 8-bit pages take the colour's low byte as index; 24-bit pages the colour.
void boxFill(Page& page, Rect r, uint32_t colour);
// With w = t + 1 limited to 1..256: 24-bit channels d = ((257 - w) * c + w * d)
// >> 8; 8-bit index bytes d = (w * d + (257 - w) * colour) >> 8 with the
// colour integer taken whole.
void extBoxFill(Page& page, Rect r, int32_t colour, int32_t t);
// 24-bit only: each channel times (its component of the colour + 1), >> 8.
void mulBoxFill(Page& page, Rect r, uint32_t colour);
// 24-bit only, per channel with f the colour's component: d < 128 gives
// 2 * d * f / 255, else 2 * (d + f - d * f / 255) - 255 (divisions truncate).
void overlayBoxFill(Page& page, Rect r, uint32_t colour);
// 24-bit only: every byte becomes 255 - byte.
void reverseBox(Page& page, Rect r);
// Tones from the dark colour to the light one by the weight
// w = blue + 4 * green + 2 * red + 1. With a strength k (0 full effect to 255
// almost none, values outside counting as the nearest end) each channel
// becomes ((k + 1) * old + (256 - k) * toned) / 256. On an 8-bit page all 256
// palette entries are toned instead of pixels.
void sepia(Page& page, Rect r, uint32_t dark, uint32_t light, bool hasStrength, int32_t strength);

} // namespace quoril::graphics
