// What the presentation asks of the frame composition: advance the
// sprites and redraw the marked cells once per due frame, follow the front
// page switch, and say whether frames are due at all.
#pragma once

#include "graphics/page.h"

namespace quoril::graphics {

// The defaults are the answers of an engine without sprites: nothing to
// advance, nothing suspended.
class FrameComposer {
public:
    virtual ~FrameComposer() = default;
    // The suspension counter is non-zero: frames are not due, marks are
    // dropped.
    virtual bool suspended() const { return false; }
    // A frame update is running (sprite waits and frame waits must not
    // nest into it).
    virtual bool busy() const { return false; }
    // Advances every sprite and composes every marked cell of every target
    // page; the front page's redrawn cells go to the ScreenRepaint.
    virtual void frameUpdate() {}
    // The front page changed from `previous` to `current` (either may be
    // nullptr): one use of the old page's change grid is released, the new
    // one is registered and marked whole.
    virtual void frontPageChanged(Page* previous, Page* current) {}
};

} // namespace quoril::graphics
