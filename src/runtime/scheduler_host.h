// What the scheduling cycle asks of the rest of the engine each cycle:
// presenting frames, pumping window messages, input presses, menus and
// system requests. The shell and the input subsystem implement it.
#pragma once

#include <cstdint>

namespace quoril::runtime {

// Input codes the cycle and the waits use.
namespace InputCode {
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kLeftButton = 130;
inline constexpr int kRightButton = 131;
inline constexpr int kMiddleButton = 136;
inline constexpr int kSpaceErase = 147;
} // namespace InputCode

class SchedulerHost {
public:
    virtual ~SchedulerHost() = default;

    // Frame composition is in progress (sprite updates must not nest).
    virtual bool compositionBusy() { return false; }
    // Composes the changed cells and presents the front page.
    virtual void presentFrame() {}
    // Moves the software cursor to the mouse when it is on.
    virtual void updateSoftwareCursor() {}
    virtual void pollJoystick() {}
    // Takes and dispatches every waiting window message.
    virtual void pumpMessages() {}
    // Menu mode check and system requests.
    virtual void menuModeCheck() {}
    virtual bool loadRequested() { return false; }
    virtual bool titleRequested() { return false; }
    // Refreshes the input state from the window messages.
    virtual void refreshInput() {}
    // Takes (consumes) a pending press of the input code that happened at or
    // after `since` (game time); returns the press time, or 0 when none.
    virtual int32_t takePress(int code, int32_t since) { return 0; }
    // The key or button is held, or was pressed within `withinMs`.
    virtual bool downOrPressedWithin(int code, int32_t withinMs) { return false; }
    virtual bool capsLockToggle() { return false; }
    virtual void setCapsLockToggle(bool on) {}
    virtual bool inputBlocked() { return false; }
    virtual bool ctrlHeld() { return false; }
    // Consumes the pending left click.
    virtual void consumeLeftClick() {}
    virtual void refreshMenu() {}
    virtual void watchUpdate() {}
    // Unblocks input and restores the cursor (reset timing).
    virtual void resetInputState() {}
    // The end of a cycle: the cycle may sleep `ms` milliseconds. Returns true
    // when the host took care of it (a fixed-step clock advances instead of
    // sleeping); false lets the cycle sleep on the platform clock.
    virtual bool idle(int32_t ms) { return false; }
    // A line marker passed: whether that line was read before.
    virtual bool lineAlreadyRead() { return false; }
};

class NullSchedulerHost final : public SchedulerHost {};

} // namespace quoril::runtime
