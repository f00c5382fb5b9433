// What the display calls ask of the presentation: the screen page, the
// full-screen size, the displayed picture and the game size. The shell
// provides it; every default is the headless answer of docs/headless.md
// (no window: nothing is shown and sizes are the ones asked for).
#pragma once

#include <cstdint>

namespace quoril::runtime {

// The picture size and repaint offsets the display call last asked for
// (0x09C43040); the game-size call (0x29098EC0) sets the display from them.
struct DisplayRequest {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

class DisplayControl {
public:
    virtual ~DisplayControl() = default;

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
};

} // namespace quoril::runtime
