// Display start-up, the full-screen switch with its toggles and guard,
// and the window's size rules.
#include "shell/screen_modes.h"

#include "graphics/display_geometry.h"
#include "shell/program.h"

#include <algorithm>
#include <cstdlib>

namespace quoril::shell {

using platform::EventKind;

namespace {

// The user setting of the sharp scaling choice (ours; 0 smooth, 1 sharp).
constexpr const char* kSharpSetting = "SharpScaling";
// SystemRequests stores 92 to 95 even while the system-menu lock is in force, so neither screen
// request is lost to the lock.
constexpr int kRequestFullScreen = 92;
constexpr int kRequestWindow = 93;

} // namespace

int64_t ScreenModes::nowMs() { return m_program.platform().clock.realMs(); }

// Settings are gathered first and handed over in one configure(). The size rules and the screen
// page come after it, since sizeRules() reads the settings back from the presentation.
void ScreenModes::start(const config::DisplayStart& display)
{
    Program& p = m_program;
    config::Configuration& config = p.engine().config();
    const WindowSettings& w = p.state().settings;
    platform::Window& window = p.window();
    platform::ScreenArea desktop = window.screen();

    graphics::PresentationSettings s;
    s.gameW = w.clientWidth;
    s.gameH = w.clientHeight;
    // Outside release mode the client area is higher than the game: with a menu bar of 20, the
    // reserve is 30 and a 640 x 480 game gets a 640 x 510 client.
    s.statusReserve = p.state().releaseMode ? 0 : window.menuBarHeight() + 10;
    s.fitMode = display.fullScreenFit;
    s.aspectPreference =
        config.game().integer("DETECTWIDEMONITOR", 1) != 0 ? graphics::aspectClass(desktop.width, desktop.height) : 0;
    s.shrinkMode = graphics::shrinkModeFor(w.clientWidth, desktop.width, display.reducedSize);
    s.storedScreenW = config.store().readInt("RegWidth3", 0);
    s.storedScreenH = config.store().readInt("RegHeight3", 0);
    s.fullScreenBits = config.store().readInt("FullScBits", 0);
    s.fullScreenFrequency = config.store().readInt("FullScFreq", 0);
    s.sharp = config.store().readInt(kSharpSetting, 0) != 0;
    s.freeResize = w.freeClientArea;
    m_presentation.configure(s);
    p.state().menuStates.sharpScaling = s.sharp;
    sizeRules();
    m_presentation.createScreenPage();
}

void ScreenModes::sizeRules()
{
    // The proportion is worked out in whole hundredths: 1280 x 720 gives 177, above 135, so the
    // minimum height is 340, while 640 x 480 gives 133 and so 440.
    const graphics::PresentationSettings& s = m_presentation.settings();
    m_defaultClient = {s.gameW, s.gameH + s.statusReserve};
    // The smallest window keeps the menus usable; narrow games may be lower.
    int minimumHeight = int64_t(s.gameW) * 100 / s.gameH > 135 ? 340 : 440;
    m_program.window().setMinimumClientSize({560, minimumHeight});
}

void ScreenModes::finishStart(int storedWindowState)
{
    if (m_program.state().settings.ignoreScreenMode)
        return;
    platform::ScreenArea desktop = m_program.window().screen();
    // The height compared is the game's alone, without the status reserve.
    if (storedWindowState != 0 || desktop.height < m_presentation.settings().gameH)
        setFullScreen(true);
}

void ScreenModes::setFullScreen(bool on)
{
    if (on)
        m_presentation.enterFullScreen();
    else
        m_presentation.leaveFullScreen();
    // The flag is read back from the presentation, not copied from `on`, so the menu shows the
    // state that was reached.
    m_program.state().menuStates.fullScreen = m_presentation.fullScreen();
    m_program.refreshMenu();
}

void ScreenModes::toggleRequest(bool enter)
{
    // The guard is asked before the way is chosen, so it holds back posted requests as well as
    // direct switches. It runs on real time, not game time.
    if (!m_presentation.toggleAllowed(nowMs()))
        return;
    if (m_program.state().settings.ignoreScreenMode)
        m_program.requests().request(enter ? kRequestFullScreen : kRequestWindow);
    else
        setFullScreen(enter);
}

void ScreenModes::displayPicture(int32_t w, int32_t h)
{
    m_presentation.setDisplay({std::max(w, 1), std::max(h, 1), 1.0, 1.0, 0, 0});
    // There may be no front page, and then only the display changes. Its bits are written directly
    // here, so the whole page has to be marked as changed afterwards.
    if (graphics::Page* front = m_presentation.frontPage()) {
        std::fill(front->bits, front->bits + front->byteCount(), uint8_t(0));
        m_program.engine().graphics().markWhole(*front);
    }
}

void ScreenModes::resizeGame(int32_t pictureW, int32_t pictureH, int32_t a, int32_t b, int32_t w, int32_t h)
{
    auto scale = [](int32_t v) { return v > 0 ? v / 1000.0 : 1.0; };
    // Without a positive picture size the display stays as it was, and a and b have no effect. A
    // scale of 1500 becomes 1.5, and 0 or less becomes 1.0.
    if (pictureW > 0 && pictureH > 0)
        m_presentation.setDisplay({pictureW, pictureH, scale(a), scale(b), 0, 0});
    // The new game size must be set before sizeRules(), which derives m_defaultClient from it. In
    // full screen only that default is updated and the window keeps its size.
    m_presentation.setGameSize(w, h);
    sizeRules();
    if (!m_presentation.fullScreen())
        m_program.window().setClientSize(m_defaultClient);
    m_presentation.applyGeometry();
}

void ScreenModes::setSharp(bool on)
{
    m_presentation.setSharp(on);
    m_program.engine().config().store().writeInt(kSharpSetting, on ? 1 : 0);
    m_program.state().menuStates.sharpScaling = on;
    m_program.refreshMenu();
}

bool ScreenModes::handle(const platform::WindowEvent& e, int&)
{
    platform::Window& window = m_program.window();
    bool full = m_presentation.fullScreen();
    switch (e.kind) {
    case EventKind::Resized: {
        // For a default of 640 x 480 the 7 percent allow 44 pixels of width and 33 of height, and
        // both must fit. A window already at the default is left out, so the snap does not ask for
        // the same size again.
        platform::ClientSize c = window.clientSize();
        // A free window dragged close to its default size snaps to it.
        if (!full && m_presentation.settings().freeResize && !(c == m_defaultClient) && m_defaultClient.width > 0 &&
            std::abs(c.width - m_defaultClient.width) * 100 <= m_defaultClient.width * 7 &&
            std::abs(c.height - m_defaultClient.height) * 100 <= m_defaultClient.height * 7) {
            window.setClientSize(m_defaultClient);
        }
        m_presentation.applyGeometry();
        return false;
    }
    case EventKind::Maximized:
        // `full` was read before the switch, so it still tells which way to toggle after the
        // window is restored.
        if (!full)
            window.restore();
        toggleRequest(!full);
        return false;
    case EventKind::Minimized:
    case EventKind::FocusLost:
        // Only full screen reacts, and the toggle's guard still applies: a loss of focus right
        // after a switch leaves the screen as it is.
        if (full)
            toggleRequest(false);
        return false;
    case EventKind::MenuStrip:
        // The revealed strip covers the top of the screen: the picture
        // moves below it while it shows.
        m_presentation.setMenuShift(e.value);
        return false;
    case EventKind::Restored:
    case EventKind::FocusGained:
        // Regaining the focus repaints everything.
        m_presentation.applyGeometry();
        m_presentation.invalidateAll();
        return false;
    default:
        return false;
    }
}

} // namespace quoril::shell
