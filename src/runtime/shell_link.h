// What the general system calls ask of the shell and the display, with the
// headless answers as defaults, and the few values the run loop reads back.
#pragma once

#include <cstdint>
#include <string>

namespace quoril::runtime {

// The picture size and repaint offsets the display call last asked for
// (0x09C43040); the game-size call (0x29098EC0) sets the display from them.
struct DisplayRequest {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Implemented by the shell (window, menus, display modes, movies). Every
// default is the headless answer documented in docs/headless.md: there is
// no window, so nothing is shown and sizes are the ones asked for.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The page now presented as the screen (a page handle); 0 headless.
    virtual int32_t screenPage() { return 0; }
    // The full-screen display width and height for a game of w x h. When no
    // display mode is known yet the shell runs its mode search for w x h.
    // Headless: a display of exactly the requested size.
    virtual int32_t fullScreenWidth(int32_t w, int32_t h) { return w; }
    virtual int32_t fullScreenHeight(int32_t w, int32_t h) { return h; }
    // Shows a picture of w x h (offsets 0; x and y only move the area marked
    // for repainting) and clears the front page to 0.
    virtual void setDisplayPicture(const DisplayRequest& request) {}
    // Sets the display again from the remembered request with the two scale
    // values, then the game size to w x h, and lets the window follow.
    virtual void resizeGame(const DisplayRequest& remembered, int32_t scaleA, int32_t scaleB, int32_t w, int32_t h) {}
    // Stops a filter-graph movie (a media control window is left alone).
    virtual void stopFilterMovie() {}
    // Applies the window-size setting "RegSyukusyou" (0, 1 or 2).
    virtual void applyWindowSize(int32_t size) {}
    // Allows or forbids dropping files on the window.
    virtual void allowFileDrop(bool allow) {}
    virtual void openSoundSettings() {}
    virtual void openSpeedSettings() {}
    // The exit sequence: writes read marks, the system file and the window
    // state, releases everything and ends the process with exit code 0; it
    // does not return. Headless it returns, and the run ends instead.
    virtual void exitSequence() {}
};

class NullShellServices final : public ShellServices {};

// Owned by the runtime; the shell installs its services and reads the
// restart and exit requests after RunScripts returns.
class ShellLink {
public:
    ShellLink() = default;
    ShellLink(const ShellLink&) = delete;
    ShellLink& operator=(const ShellLink&) = delete;

    void setServices(ShellServices* services) { m_services = services ? services : &m_null; }
    ShellServices& services() { return *m_services; }

    // The display the display call last asked for; the game-size call sets
    // the display again from it.
    DisplayRequest display;
    // The start object of the next game start (0x32530606); empty: "start".
    std::string restartObject;
    // Set by 0x3704C919 with n != 0: the next sound reset keeps the sound.
    // The sound channels read and clear it.
    bool keepSound = false;
    // Set by the end-program call when the exit sequence returned (headless):
    // the run ended because the script asked to end the program.
    bool exitRequested = false;
    // The last file dropped on the window (CP932), "" when none; the shell
    // sets it, allowing drops again clears it.
    std::string droppedFile;

private:
    NullShellServices m_null;
    ShellServices* m_services = &m_null;
};

} // namespace quoril::runtime
