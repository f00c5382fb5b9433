// What the host calls ask of the main window: its size setting and whether
// files may be dropped on it. The shell provides it; headless both do
// nothing.
#pragma once

#include <cstdint>

namespace quoril::runtime {

class WindowControl {
public:
    virtual ~WindowControl() = default;

    // Applies the window-size setting "RegSyukusyou" (0, 1 or 2).
    virtual void applyWindowSize(int32_t size) {}
    // Allows or forbids dropping files on the window.
    virtual void allowFileDrop(bool allow) {}
};

} // namespace quoril::runtime
