// What the page calls ask of the sprites: whether a page is shown by one,
// and which page a sprite handle shows. Until sprites exist nothing shows
// a page.
#pragma once

#include "graphics/page.h"

#include <cstdint>

namespace quoril::graphics {

class SpriteQueries {
public:
    virtual ~SpriteQueries() = default;
    // True when the page is the source page of a live sprite.
    virtual bool showsPage(const Page& page) { return false; }
    // The page a live sprite shows, nullptr when the handle names no sprite.
    virtual Page* pageOfSprite(int32_t sprite) { return nullptr; }
};

} // namespace quoril::graphics
