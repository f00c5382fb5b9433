// The nearest-neighbour stretch between two rectangles of any sizes.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

namespace quoril::graphics {

// Copies source rectangle `s` onto destination rectangle `d` (both as the
// script gave them, unclipped), stepping rows and columns with integer
// error terms. 24->24 copies pixels, 8->24 writes palette colours, 8->8
// copies indices, 24->8 does nothing. When both pages have alpha pages the
// same stretch is done between them. Returns the destination rectangle
// actually written (empty when nothing was).
Rect stretchCopy(const Page& src, Rect s, Page& dst, Rect d);

} // namespace quoril::graphics
