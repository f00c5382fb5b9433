// Where changed rectangles go: every operation that changes pixels of a
// page reports the rectangle after the change, so the frame composition
// can redraw what depends on it.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

namespace quoril::graphics {

class ChangeMarks {
public:
    virtual ~ChangeMarks() = default;
    // `rect` is in pixels of `page` and may reach outside it (a whole-page
    // mark of a transformed sprite's target is (0, 0, 9999, 9999)).
    // Without a composition nothing depends on pages, and marks go nowhere.
    virtual void markChanged(const Page& page, const Rect& rect) {}
};

} // namespace quoril::graphics
