// The main window: creation and placement, title, menu and status strips,
// the event queue, pointer and keyboard state, and the game controller.
#pragma once

#include "platform/menu_model.h"
#include "platform/window_event.h"

#include <string>

namespace quoril::platform {

struct WindowSpec {
    std::string title;        // UTF-8
    int clientWidth = 640;    // the game picture, in game pixels
    int clientHeight = 480;
    bool resizable = false;
    static constexpr int kDefaultPosition = -9999;
    int x = kDefaultPosition; // outer position; kDefaultPosition: the system chooses
    int y = kDefaultPosition;
    bool statusBar = false;   // a strip below the picture for status text
};

struct WindowPlacement {
    int x = 0;
    int y = 0;
    bool maximized = false;
};

// The screen the window is on (or would be): the whole desktop area.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 1920;
    int height = 1080;
};

class Window {
public:
    virtual ~Window() = default;

    // Creates the window (hidden until show()); false when no window can be
    // made (no display). Texts are UTF-8.
    virtual bool create(const WindowSpec& wanted) = 0;
    virtual bool created() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    virtual void setTitle(const std::string& utf8) = 0;
    virtual std::string title() const = 0;
    virtual void setMenu(const MenuBar& menu) = 0;
    // A hidden menu comes back while Alt is held or the menu is used.
    virtual void setMenuVisible(bool visible) = 0;
    virtual bool menuVisible() const = 0;
    virtual void setStatusText(const std::string& utf8) = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    virtual WindowPlacement placement() const = 0;
    virtual ScreenArea screen() const = 0;

    // Takes the next waiting event; false when none is waiting.
    virtual bool pollEvent(WindowEvent& event) = 0;
    // Waits up to `timeoutMs` for an event to arrive, leaving it waiting;
    // true when one is there.
    virtual bool waitForEvent(int timeoutMs) = 0;
    // Queues an event of our own; it arrives after those already waiting.
    virtual void postEvent(const WindowEvent& event) = 0;

    virtual void setCursorVisible(bool visible) = 0;
    virtual bool cursorVisible() const = 0;
    virtual void captureMouse(bool on) = 0;
    // Moves the system pointer to a client position.
    virtual void warpMouse(int x, int y) = 0;
    // Whether a virtual key is held right now (the system's own state).
    virtual bool keyHeld(int vk) const = 0;
    // The system's Caps Lock toggle when it can be read at all.
    virtual bool capsLockOn() const = 0;
    // The first game controller that answers.
    virtual PadState pad() = 0;
    // Draws the frame: the game picture area and the menu and status strips.
    virtual void present() = 0;
};

} // namespace quoril::platform
