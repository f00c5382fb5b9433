// Stick thresholds and the key assignments of the two joystick modes.
#include "shell/joystick.h"

#include "platform/virtual_keys.h"

#include <algorithm>

namespace quoril::shell {

namespace Vk = platform::Vk;

// Turns controller state into key presses for the input model. keysFor() lists the keys a state
// asks for, and poll() compares that list with the keys held since the last poll, sending only the
// differences. Changing the use or the mode first lets go of the held keys.
std::vector<int> Joystick::keysFor(const platform::PadState& state, int mode)
{
    std::vector<int> keys;
    if (!state.present)
        return keys;
    // Values from 10922 to 54612 are neutral: x = 10921 is left and 54613 is right.
    bool left = state.x <= 10921;
    bool right = state.x > 54612;
    bool up = state.y < 10922;
    bool down = state.y > 54612;
    if (mode == 2) {
        if (up)
            keys.push_back(Vk::numpad(8));
        if (down)
            keys.push_back(Vk::numpad(2));
        if (left)
            keys.push_back(Vk::numpad(4));
        if (right)
            keys.push_back(Vk::numpad(6));
        const int buttons[] = {Vk::letter('Z'), Vk::letter('X'), Vk::letter('I'), Vk::letter('M'),
            Vk::letter('J'), Vk::letter('L')};
        for (unsigned b = 0; b < 6; ++b)
            if (state.buttons & (1u << b))
                keys.push_back(buttons[b]);
    } else {
        if (up)
            keys.push_back(Vk::kUp);
        if (down)
            keys.push_back(Vk::kDown);
        if (left)
            keys.push_back(Vk::kLeft);
        if (right)
            keys.push_back(Vk::kRight);
        if (state.buttons & 1u)
            keys.push_back(Vk::kEscape);
        if (state.buttons & 2u)
            keys.push_back(Vk::kReturn);
    }
    return keys;
}

void Joystick::releaseAll()
{
    for (int vk : m_held)
        m_input.keyUp(vk);
    m_held.clear();
}

void Joystick::setUse(int mode)
{
    // With use off, poll() returns early and would never release these keys.
    releaseAll();
    m_use = mode;
    if (mode == 1 || mode == 2)
        m_mode = mode;
}

void Joystick::setMode(int mode)
{
    releaseAll();
    // Anything but 2 selects mode 1.
    m_mode = mode == 2 ? 2 : 1;
}

void Joystick::poll(const platform::PadState& state, int32_t realMs)
{
    if (m_use == 0)
        return;
    // If the clock reads earlier than the last poll, the poll runs instead of waiting for it to
    // catch up.
    if (m_polled && int64_t(realMs) - m_lastPoll < kPollMs && int64_t(realMs) >= m_lastPoll)
        return;
    m_polled = true;
    m_lastPoll = realMs;
    std::vector<int> wanted = keysFor(state, m_mode);
    // Releases go out before presses, so reversing the stick never leaves both directions down.
    for (int vk : m_held)
        if (std::find(wanted.begin(), wanted.end(), vk) == wanted.end())
            m_input.keyUp(vk);
    for (int vk : wanted)
        if (std::find(m_held.begin(), m_held.end(), vk) == m_held.end())
            m_input.keyDown(vk, false, false);
    m_held = std::move(wanted);
}

} // namespace quoril::shell
