// Turning a true-colour page into an 8-bit one for ".rc8" files: the grey
// ramp for a grey picture, else the exact colours when there are at most
// 256, else a median-cut palette.
#pragma once

#include "graphics/page_list.h"

namespace quoril::tools {

// A new 8-bit page (in `pages`) with the picture's colours as palette and
// each pixel mapped to the entry of its median-cut box; a picture of grey
// pixels only keeps each grey level as its index on the grey ramp.
graphics::Page* quantise(const graphics::Page& page, graphics::PageList& pages);

} // namespace quoril::tools
