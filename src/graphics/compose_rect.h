// Putting one rectangle of a sprite's page onto its target by the page's
// draw mode: the step that the frame composition and sprite_paste share.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <cstdint>

namespace quoril::graphics {

// `s` and `d` have equal sizes and are already inside their pages.
// Modes 1, 3 and 4 are the additive, multiplicative and lighten copies;
// otherwise a source with an alpha page is alpha-copied, and a plain
// source is copied (t = 0) or translucent-copied, a destination alpha page
// taking the sprite's transparency over the rectangle.
void composeRect(const Page& src, Rect s, Page& dst, Rect d, int32_t transparency);

} // namespace quoril::graphics
