// The joystick as synthetic keys: the first game controller, polled at
// most every 10 ms, its stick and buttons pressing and releasing keys.
#pragma once

#include "platform/window_event.h"
#include "shell/input_state.h"

#include <cstdint>
#include <vector>

namespace quoril::shell {

class Joystick {
public:
    static constexpr int32_t kPollMs = 10;

    explicit Joystick(InputState& input) : m_input(input) {}

    // Use on with a mode (1 or 2), or off (0); switching releases the keys.
    void setUse(int mode);
    int use() const { return m_use; }
    // The mode of the emulation (1: Escape/Return and arrows; 2: the keypad
    // and Z, X, I, M, J, L); changing it releases the emulated keys.
    void setMode(int mode);
    int mode() const { return m_mode; }
    // Presses and releases the keys that follow from the state; nothing
    // when the last poll was less than 10 ms ago or use is off.
    void poll(const platform::PadState& state, int32_t realMs);
    // Releases every emulated key that is down.
    void releaseAll();

    // The keys the state asks for in a mode, for tests and the docs.
    static std::vector<int> keysFor(const platform::PadState& state, int mode);

private:
    InputState& m_input;
    int m_use = 0;
    int m_mode = 1;
    bool m_polled = false;
    int32_t m_lastPoll = 0;
    std::vector<int> m_held;
};

} // namespace quoril::shell
