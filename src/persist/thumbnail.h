// The thumbnail sampler and placing a thumbnail into a page.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"
#include "persist/save_format.h"

#include <span>
#include <vector>

namespace quoril::persist {

// Whether the rectangle lies inside the page.
bool sourceFits(const graphics::Page& page, const graphics::Rect& source);

// Scales the rectangle of a 24-bit page down to width x height: one cell
// per output pixel, each channel the average (rounded down) of four source
// pixels at fixed fifths of the cell. Blue-green-red, rows top first.
std::vector<uint8_t> sampleThumbnail(
    const graphics::Page& page, const graphics::Rect& source, int32_t width, int32_t height);

// Copies the thumbnail into a 24-bit page at (x, y); false, drawing
// nothing, when it does not fit.
bool placeThumbnail(graphics::Page& page, const Thumbnail& thumbnail, int32_t x, int32_t y);

} // namespace quoril::persist
