// The two clipping helpers every page operation starts with.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

namespace quoril::graphics {

// Cuts the rectangle to the page; false when nothing is left (the caller
// then does nothing).
bool clipRect(const Page& page, Rect& rect);

// Cuts a copy's source rectangle to the source page and the destination
// to the destination page. Only the source rectangle's size counts: the
// destination contributes its corner and takes the clipped size. False when
// nothing is left.
bool clipRectPair(const Page& source, Rect& sourceRect, const Page& destination, Rect& destinationRect);

} // namespace quoril::graphics
