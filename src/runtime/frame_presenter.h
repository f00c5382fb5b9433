// What the scheduling cycle asks of the presentation: compose and show a
// frame. Graphics provides it; the engine hands it to the scheduler.
#pragma once

namespace quoril::runtime {

// The defaults are the answers of an engine without a screen.
class FramePresenter {
public:
    virtual ~FramePresenter() = default;

    // Frame composition is in progress: sprite updates and frame waits must
    // not nest into it.
    virtual bool compositionBusy() { return false; }
    // Composition is suspended: no frame is due until it resumes.
    virtual bool framesSuspended() { return false; }
    // Composes the changed cells and presents the front page, once per due
    // frame (and before a script's message box, so the box sees the scene).
    virtual void presentFrame() {}
    // Moves the software cursor to the mouse when it is on; after each due
    // frame, presented or dropped.
    virtual void updateSoftwareCursor() {}
};

} // namespace quoril::runtime
