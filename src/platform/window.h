// The main window: creation and placement, title, menu and status strips,
// the event queue, pointer and keyboard state, and the game controller.
#pragma once

#include "platform/menu_model.h"
#include "platform/window_event.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// A picture in plain memory: rows top first, three bytes a pixel (blue,
// green, red). No bits: nothing to show (the area is white).
struct PictureView {
    const uint8_t* bits = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// A rectangle in pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The window's client area below the menu strip (the picture and, outside
// release mode, the status strip), in pixels of the screen.
struct ClientSize {
    int width = 0;
    int height = 0;
    bool operator==(const ClientSize&) const = default;
};

// One mode the display can be switched to.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int bits = 0;
    int refresh = 0; // Hz, 0 when unknown
    bool operator==(const DisplayMode&) const = default;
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
    // Keeps the system pointer inside the game picture (the strips
    // excluded) while on, as pointer tracking does during a press.
    virtual void confinePointer(bool on) {}
    // Moves the system pointer to a client position.
    virtual void warpMouse(int x, int y) = 0;
    // Whether a virtual key is held right now (the system's own state).
    virtual bool keyHeld(int vk) const = 0;
    // The system's Caps Lock toggle when it can be read at all.
    virtual bool capsLockOn() const = 0;
    // The first game controller that answers.
    virtual PadState pad() = 0;
    // Draws the frame: the game picture area and the menu and status strips.
    // A frame in which nothing changed costs nothing.
    virtual void present() = 0;

    // The picture: shown with its top-left corner at (at.x, at.y) of the
    // client area and drawn at.w x at.h (pixel for pixel when that is its
    // size, else nearest neighbour), black around it. Only the `changed`
    // rectangles (picture pixels) are read again; a picture of a new size
    // is read whole. Nothing is kept pointing at the memory.
    virtual void showPicture(const PictureView& picture, const PixelRect& at, std::span<const PixelRect> changed) = 0;
    virtual ClientSize clientSize() const = 0;
    // The menu strip's height in pixels (the strip above the client area).
    virtual int menuBarHeight() const = 0;
    // Windowed: gives the client area this size (the window grows around it).
    virtual void setClientSize(const ClientSize& size) = 0;
    // Windowed: the smallest client area the user can drag the window to.
    virtual void setMinimumClientSize(const ClientSize& size) = 0;
    // Back from maximised or minimised to the normal window.
    virtual void restore() = 0;
    virtual bool minimised() const = 0;

    // The modes of the display the window is on, as the system lists them.
    virtual std::vector<DisplayMode> displayModes() const = 0;
    // Switches the display to `mode` with the window covering it (menu
    // strip hidden); false when the mode cannot be set, and the window
    // stays as it was.
    virtual bool enterFullScreen(const DisplayMode& mode) = 0;
    // Back to the desktop's own mode and the window where it was.
    virtual void leaveFullScreen() = 0;
};

} // namespace quoril::platform
