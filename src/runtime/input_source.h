// What the scheduling cycle and the waiting calls ask of input: window
// messages, presses of keys and buttons, the Caps Lock toggle. The input
// subsystem provides it; the engine hands it to the scheduler.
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

// Times are game time in milliseconds. The defaults are the answers of an
// engine without a window: no messages, nothing pressed, nothing held.
class InputSource {
public:
    virtual ~InputSource() = default;

    // Takes and dispatches every waiting window message (once per cycle,
    // and while long operations wait).
    virtual void pumpMessages() {}
    // Refreshes the input state from the messages taken, before the cycle
    // hands presses to the threads.
    virtual void refreshInput() {}
    virtual void pollJoystick() {}
    // Takes (consumes) a pending press of the input code that happened at or
    // after `since`; returns the press time, or 0 when there is none.
    virtual int32_t takePress(int code, int32_t since) { return 0; }
    // The key or button is held, or was pressed within the last `withinMs`.
    virtual bool downOrPressedWithin(int code, int32_t withinMs) { return false; }
    // The Caps Lock toggle, which the read-skip and auto modes follow.
    virtual bool capsLockToggle() { return false; }
    virtual void setCapsLockToggle(bool on) {}
    // Input is blocked (the system-menu lock): every test answers "nothing".
    virtual bool inputBlocked() { return false; }
    virtual bool ctrlHeld() { return false; }
    // Consumes the pending left click (skip to the next choice).
    virtual void consumeLeftClick() {}
    // Unblocks input and restores the cursor (at each reset of the timing).
    virtual void resetInputState() {}
};

} // namespace quoril::runtime
