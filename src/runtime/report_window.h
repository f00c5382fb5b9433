// What the error reports ask of the window and the program: get the window
// ready for a box, its title as the box's caption, and the end of the
// program after Cancel. The shell provides it; the engine hands it to the
// error reporter.
#pragma once

#include <string>

namespace quoril::runtime {

// The defaults are the answers without a window: an empty caption, and
// Cancel ends nothing (tools and tests then see the caller give up).
class ReportWindow {
public:
    virtual ~ReportWindow() = default;

    // Before every box: leave full-screen presentation so the box is seen.
    virtual void beforeBox() {}
    // The window's title-bar text (CP932), the caption of every box.
    virtual std::string caption() { return {}; }
    // After Cancel in a report, or a fatal report: the exit sequence. It
    // should not return; where it does, the caller fails safely.
    virtual void exitAfterCancel() {}
    // Opens the script source at the error position in the external editor
    // (developer option "AutoOpenErrorLine").
    virtual void openErrorLine() {}
};

} // namespace quoril::runtime
