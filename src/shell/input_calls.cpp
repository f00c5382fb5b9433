// The input system calls on one program's input model and window.
#include "shell/input_calls.h"

#include "platform/virtual_keys.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"
#include "shell/program.h"

namespace quoril::shell {

using runtime::CallContext;

namespace {

class InputCalls final : public runtime::CallArea {
public:
    explicit InputCalls(Program& program) : m_program(program), m_input(program.input()) {}

    int32_t now() { return m_program.runtime().scheduler().cycleGameTime(); }

    void reset(CallContext& c)
    {
        m_input.reset();
        m_program.joystick().releaseAll();
        c.returnInt(0);
    }
    void keyboardOff(CallContext& c) { c.returnInt(m_input.keyboardOff() ? 1 : 0); }
    void pressCount(CallContext& c) { c.returnInt(m_input.pressCount()); }
    // The system's own key state; codes above 126 are read as F16, as the
    // engine always did. Held keys answer with the top bit of a 16-bit
    // state word (-32768), as scripts test it.
    void keyState(CallContext& c)
    {
        int vk = c.argInt(1);
        if (vk > 126 || vk < 0)
            vk = platform::Vk::kF16;
        bool held = m_program.window().keyHeld(vk) || m_input.downLive(vk);
        c.returnInt(held ? -32768 : 0);
    }
    void capsLock(CallContext& c) { c.returnInt(m_input.capsLockToggle() ? 1 : 0); }
    void setCapsLock(CallContext& c)
    {
        m_input.setCapsLockToggle(c.argInt(1) != 0);
        c.returnInt(0);
    }
    void mouseX(CallContext& c) { c.returnInt(m_input.MouseX()); }
    void mouseY(CallContext& c) { c.returnInt(m_input.MouseY()); }
    void buttonMask(CallContext& c)
    {
        int32_t t = now();
        c.returnInt((m_input.IsDown(Code::kLeft, t) ? 1 : 0) + (m_input.IsDown(Code::kRight, t) ? 2 : 0) +
            (m_input.IsDown(Code::kMiddle, t) ? 4 : 0) + (m_input.IsDown(platform::Vk::kPageUp, t) ? 8 : 0) +
            (m_input.IsDown(platform::Vk::kPageDown, t) ? 16 : 0));
    }
    void mouseInside(CallContext& c) { c.returnInt(m_input.mouseInGameArea() ? 1 : 0); }
    void setMouse(CallContext& c)
    {
        m_input.setMousePosition(c.argInt(1), c.argInt(2));
        c.returnInt(0);
    }
    void moveMouse(CallContext& c)
    {
        m_input.setMousePosition(c.argInt(1), c.argInt(2));
        // The system pointer moves to where that game pixel is shown.
        graphics::PagePoint at =
            m_program.engine().graphics().pointerMapping().pageToWindow(m_input.MouseX(), m_input.MouseY());
        m_program.window().warpMouse(at.x, at.y);
        c.returnInt(0);
    }
    void cursor(CallContext& c)
    {
        bool was = !m_program.state().cursorHidden;
        m_program.state().cursorHidden = c.argInt(1) == 0;
        m_program.window().setCursorVisible(!m_program.state().cursorHidden);
        c.returnInt(was ? 1 : 0);
    }
    void joystickUse(CallContext& c)
    {
        int mode = c.argInt(1);
        m_program.joystick().setUse(mode);
        m_program.engine().config().store().writeInt("JoyUse", mode != 0 ? 1 : 0);
        m_program.state().menuStates.joystick = mode != 0;
        m_program.refreshMenu();
        c.returnInt(mode);
    }
    void joystickStored(CallContext& c) { c.returnInt(m_program.engine().config().store().readInt("JoyUse", 0)); }
    void joystickMode(CallContext& c)
    {
        int mode = c.argInt(1);
        m_program.joystick().setMode(mode);
        c.returnInt(mode);
    }
    // [x, mask]: with two arguments the mask is the second; with one it is
    // that one when it names buttons (1..7), else the left button.
    void debounce(CallContext& c)
    {
        uint32_t mask = 1;
        if (c.argc() >= 2)
            mask = static_cast<uint32_t>(c.argInt(2));
        else if (c.argc() == 1 && c.argInt(1) >= 1 && c.argInt(1) <= 7)
            mask = static_cast<uint32_t>(c.argInt(1));
        m_input.armDebounce(mask, 3);
        c.returnInt(0);
    }

    // The system-menu lock and menu mode of the requests.
    void lock(CallContext& c)
    {
        bool wasInForce = m_program.requests().lockInForce();
        m_program.requests().setLock(true);
        m_program.refreshMenu();
        c.returnInt(wasInForce ? 0 : -1);
    }
    void unlock(CallContext& c)
    {
        m_program.requests().setLock(false);
        m_program.refreshMenu();
        c.returnInt(0);
    }
    void enterMenuMode(CallContext& c)
    {
        m_program.requests().enterMenuMode();
        // The menu's screen registers areas of its own.
        m_program.inputAreas().moveAside(c.thread().serial);
        c.returnInt(0);
    }
    void leaveMenuMode(CallContext& c)
    {
        m_program.requests().leaveMenuMode();
        m_program.inputAreas().putBack();
        c.returnInt(0);
    }
    // Saves and loads under a file name, through the file dialogs.
    void namedSave(CallContext& c) { c.returnInt(m_program.engine().saves().namedSave()); }
    void namedLoad(CallContext& c) { c.returnInt(m_program.engine().saves().namedLoad()); }

private:
    Program& m_program;
    InputState& m_input;
};

} // namespace

void registerInputCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Program& program)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<InputCalls>(program));
    using I = InputCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Input);
    binder.bind<&I::reset>(sys::reset_input, calls);
    binder.bind<&I::keyboardOff>(sys::keyboard_off, calls);
    binder.bind<&I::pressCount>(sys::press_count, calls);
    binder.bind<&I::keyState>(sys::key_state, calls);
    binder.bind<&I::capsLock>(sys::is_caps_lock, calls);
    binder.bind<&I::setCapsLock>(sys::set_caps_lock, calls);
    binder.bind<&I::mouseX>(sys::mouse_x, calls);
    binder.bind<&I::mouseY>(sys::mouse_y, calls);
    binder.bind<&I::buttonMask>(sys::button_mask, calls);
    binder.bind<&I::mouseInside>(sys::is_mouse_inside, calls);
    binder.bind<&I::setMouse>(sys::set_mouse_position, calls);
    binder.bind<&I::moveMouse>(sys::move_mouse_cursor, calls);
    binder.bind<&I::cursor>(sys::show_cursor, calls);
    binder.bind<&I::joystickUse>(sys::use_joystick, calls);
    binder.bind<&I::joystickStored>(sys::joystick_setting, calls);
    binder.bind<&I::joystickMode>(sys::set_joystick_mode, calls);
    binder.bind<&I::debounce>(sys::arm_debounce, calls);
    // The lock and menu mode belong to the requests, which the program
    // holds until the persistence brings its own processor.
    runtime::SyscallBinder requests = binder.forOwner(runtime::SyscallOwner::Requests);
    requests.bind<&I::lock>(sys::lock_system_menu, calls);
    requests.bind<&I::unlock>(sys::unlock_system_menu, calls);
    requests.bind<&I::enterMenuMode>(sys::enter_menu_mode, calls);
    requests.bind<&I::leaveMenuMode>(sys::leave_menu_mode, calls);
    requests.bind<&I::namedSave>(sys::named_save, calls);
    requests.bind<&I::namedLoad>(sys::named_load, calls);
}

} // namespace quoril::shell
