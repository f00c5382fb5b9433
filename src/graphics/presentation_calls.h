// System calls of the presentation: the front page switch, the screen
// offset (shaking), the display zoom and full screen.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::graphics {

class Graphics;
class Presentation;

// Full screen is switched through `fullScreen` (the shell's own switch,
// which also keeps the menu and the stored state right).
class FullScreenSwitch {
public:
    virtual ~FullScreenSwitch() = default;
    virtual void setFullScreen(bool on) = 0;
};

void registerPresentationCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics,
    Presentation& presentation, FullScreenSwitch& fullScreen);

} // namespace quoril::graphics
