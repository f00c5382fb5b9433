// One event of the main window: keys, buttons, pointer, focus, the menu,
// dropped files, game controllers, and the engine's own notices.
#pragma once

#include <cstdint>
#include <string>

namespace quoril::platform {

enum class EventKind : uint8_t {
    KeyDown,    // key: virtual key; repeat; alt while Alt is held (a system key)
    KeyUp,      // key
    ButtonDown, // button, x, y (client pixels); doubleClick
    ButtonUp,   // button, x, y
    MouseMove,  // x, y
    MouseLeave, // the pointer left the window
    Wheel,      // value: +1 up, -1 down
    FocusGained,
    FocusLost,
    Close,         // the user asks to close the window
    Command,       // value: menu command id
    MenuOpening,   // the menu bar was opened
    Drop,          // text: dropped file path (UTF-8)
    PadAdded,      // value: controller instance
    PadRemoved,    // value: controller instance
    CompileDone,   // the script compiler finished (our own notice)
    CompileFailed, // the script compiler failed (our own notice)
    CloseRequest,  // run the exit sequence without asking (our own notice)
    Resized,       // the client area changed size (read it from the window)
    Maximized,     // the user maximised the window
    Minimized,     // the user minimised the window
    Restored,      // back from maximised or minimised
    MenuStrip,     // value: height in client pixels of the full-screen menu strip just revealed, 0 when it hid
    Quit,          // value: exit code; the process is to end
};

enum class MouseButton : uint8_t { Left, Right, Middle };

struct WindowEvent {
    EventKind kind = EventKind::Quit;
    int key = 0;
    bool repeat = false;
    bool alt = false;
    bool shift = false;
    MouseButton button = MouseButton::Left;
    bool doubleClick = false;
    int x = 0;
    int y = 0;
    int value = 0;
    std::string text;

    static WindowEvent of(EventKind kind, int value = 0)
    {
        WindowEvent e;
        e.kind = kind;
        e.value = value;
        return e;
    }
    static WindowEvent keyDown(int vk, bool repeat = false, bool alt = false)
    {
        WindowEvent e = of(EventKind::KeyDown);
        e.key = vk;
        e.repeat = repeat;
        e.alt = alt;
        return e;
    }
    static WindowEvent keyUp(int vk)
    {
        WindowEvent e = of(EventKind::KeyUp);
        e.key = vk;
        return e;
    }
    static WindowEvent buttonDown(MouseButton b, int x, int y, bool doubleClick = false)
    {
        WindowEvent e = of(EventKind::ButtonDown);
        e.button = b;
        e.x = x;
        e.y = y;
        e.doubleClick = doubleClick;
        return e;
    }
    static WindowEvent buttonUp(MouseButton b, int x, int y)
    {
        WindowEvent e = of(EventKind::ButtonUp);
        e.button = b;
        e.x = x;
        e.y = y;
        return e;
    }
    static WindowEvent mouseMove(int x, int y)
    {
        WindowEvent e = of(EventKind::MouseMove);
        e.x = x;
        e.y = y;
        return e;
    }
};

// The first game controller's state as the joystick code reads it: stick
// axes 0..65535 (centre 32768), buttons as bits (bit 0 is button 1).
struct PadState {
    bool present = false;
    int x = 32768;
    int y = 32768;
    uint32_t buttons = 0;
    bool operator==(const PadState&) const = default;
};

} // namespace quoril::platform
