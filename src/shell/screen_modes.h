// The display side of the shell: start-up's display settings and screen
// page, the full-screen switch and its toggles (Alt+Enter, the full-screen
// key, maximise, minimise, focus loss) with their 1000 ms guard and the
// requests 92 and 93 of "IGNORESCREENMODE", the window's size rules, and
// the sharp scaling choice.
#pragma once

#include "config/run_settings.h"
#include "graphics/presentation.h"
#include "graphics/presentation_calls.h"
#include "shell/handler_chain.h"

namespace quoril::shell {

class Program;

class ScreenModes final : public EventHandler, public graphics::FullScreenSwitch {
public:
    ScreenModes(Program& program, graphics::Presentation& presentation)
        : m_program(program), m_presentation(presentation)
    {}

    // Start-up: takes the display settings (with those start-up read
    // already), configures the presentation and makes the screen page the
    // front page.
    void start(const config::DisplayStart& display);
    // The end of start-up: full screen when the stored state asks for it
    // or the screen is lower than the game, unless "IGNORESCREENMODE".
    void finishStart(int storedWindowState);

    // Resizes, maximise, minimise and focus loss.
    bool handle(const platform::WindowEvent& event, int& result) override;

    // FullScreenSwitch: the script call and the menu commands switch at once.
    void setFullScreen(bool on) override;
    // A toggle of the window (Alt+Enter, the full-screen key, maximise):
    // ignored within 1000 ms of the last one; with "IGNORESCREENMODE" it
    // posts request 92 or 93 for the scripts instead.
    void toggleRequest(bool enter);
    void toggle() { toggleRequest(!m_presentation.fullScreen()); }

    // The display call (0x09C43040): a picture of w x h, unscaled at the
    // origin, and the front page cleared to black.
    void displayPicture(int32_t w, int32_t h);
    // The game-size call (0x29098EC0): the display again from the
    // remembered picture with scales a and b in thousandths (other values
    // than positive ones count as 1000), then the game size w x h with the
    // status reserve, and the window takes the size for it.
    void resizeGame(int32_t pictureW, int32_t pictureH, int32_t a, int32_t b, int32_t w, int32_t h);

    // The sharp scaling choice, kept in the user settings.
    void setSharp(bool on);
    bool sharp() const { return m_presentation.settings().sharp; }

private:
    void sizeRules();
    int64_t nowMs();

    Program& m_program;
    graphics::Presentation& m_presentation;
    platform::ClientSize m_defaultClient;
};

} // namespace quoril::shell
