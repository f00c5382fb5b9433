// Where the frame composition hands each redrawn cell of the front page:
// the presentation repaints that part of the window (rescaling it into the
// zoom page first when the picture is scaled).
#pragma once

#include "graphics/rect.h"

namespace quoril::graphics {

class ScreenRepaint {
public:
    virtual ~ScreenRepaint() = default;
    // `rect` is in front-page pixels. Without a presentation nothing is
    // on screen, and repaints go nowhere.
    virtual void invalidate(const Rect& rect) {}
    // The whole picture, bars included (a shake or a new display size).
    virtual void invalidateAll() {}
};

} // namespace quoril::graphics
