// Window events into the input model.
#include "shell/input_events.h"

#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/input_state.h"

namespace quoril::shell {

using platform::EventKind;

namespace {
// Feeds window events to the input model and tells the caller, through the return value, whether
// the event was used up here. Pointer capture follows the model's answer: a press inside the game
// area turns it on, while a press outside or a release turns it off.
InputState::Button buttonOf(platform::MouseButton b)
{
    return b == platform::MouseButton::Left ? InputState::Button::Left
        : b == platform::MouseButton::Right ? InputState::Button::Right
                                            : InputState::Button::Middle;
}
} // namespace

bool InputEvents::handle(const platform::WindowEvent& e, int& result)
{
    switch (e.kind) {
    case EventKind::KeyDown:
        // Alt combinations are the window's system keys, not game input.
        if (e.alt && e.key != platform::Vk::kAlt)
            return false;
        // Shift counts when either the event or the window's own key state reports it, since the
        // model uses it to choose between Tab and Shift+Tab.
        m_input.keyDown(e.key, e.repeat, e.shift || m_window.keyHeld(platform::Vk::kShift));
        return true;
    case EventKind::KeyUp:
        m_input.keyUp(e.key);
        return true;
    case EventKind::ButtonDown:
        m_window.captureMouse(m_input.buttonDown(buttonOf(e.button), e.x, e.y));
        return true;
    case EventKind::ButtonUp:
        m_window.captureMouse(false);
        m_input.buttonUp(buttonOf(e.button));
        return true;
    case EventKind::MouseMove:
        m_input.mouseMove(e.x, e.y);
        return true;
    case EventKind::MouseLeave:
        m_input.mouseLeave();
        return true;
    case EventKind::Wheel:
        m_input.wheel(e.value);
        return true;
    // A key let go while another window has the focus sends no key-up here, so held keys are
    // dropped on both changes.
    case EventKind::FocusGained:
    case EventKind::FocusLost:
        m_input.focusChanged();
        return true;
    default:
        return false;
    }
}

} // namespace quoril::shell
