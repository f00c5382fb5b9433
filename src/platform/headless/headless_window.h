// A window without a screen: it keeps what the engine shows (title, menu,
// status text, cursor) for tests, and hands out the events given to it.
#pragma once

#include "platform/window.h"

#include <array>
#include <deque>
#include <vector>

namespace quoril::platform {

class TerminationSignals;

class HeadlessWindow final : public Window {
public:
    bool create(const WindowSpec& wanted) override;
    bool created() const override { return m_created; }
    void show() override { m_shown = true; }
    void destroy() override { m_created = m_shown = false; }
    void setTitle(const std::string& utf8) override { m_title = utf8; }
    std::string title() const override { return m_title; }
    void setMenu(const MenuBar& menu) override { m_menu = menu; }
    void setMenuVisible(bool visible) override { m_menuVisible = visible; }
    bool menuVisible() const override { return m_menuVisible; }
    void setStatusText(const std::string& utf8) override { m_status = utf8; }
    void setAlwaysOnTop(bool on) override { m_alwaysOnTop = on; }
    WindowPlacement placement() const override { return {m_spec.x, m_spec.y, false}; }
    ScreenArea screen() const override { return m_screen; }

    // A termination signal that arrives while `signals` watches is handed
    // out once, as CloseRequest, before the queue.
    void watchTermination(const TerminationSignals* signals) { m_termination = signals; }
    bool pollEvent(WindowEvent& event) override;
    // Nothing arrives by waiting: the queue is all there is.
    bool waitForEvent(int timeoutMs) override { return !m_queue.empty(); }
    void postEvent(const WindowEvent& event) override { m_queue.push_back(event); }

    void setCursorVisible(bool visible) override { m_cursorVisible = visible; }
    bool cursorVisible() const override { return m_cursorVisible; }
    void captureMouse(bool on) override { m_captured = on; }
    void confinePointer(bool on) override { m_confined = on; }
    void warpMouse(int x, int y) override { m_warps.push_back({x, y}); }
    bool keyHeld(int vk) const override { return vk >= 0 && vk < 256 && m_held[static_cast<size_t>(vk)]; }
    bool capsLockOn() const override { return false; }
    PadState pad() override { return m_pad; }
    void present() override { ++m_presented; }

    // The picture is kept whole, as shown; the client area is the wanted
    // picture with the status strip until a test resizes it.
    void showPicture(const PictureView& picture, const PixelRect& at, std::span<const PixelRect> changed) override;
    ClientSize clientSize() const override { return m_client; }
    int menuBarHeight() const override { return 0; }
    void setClientSize(const ClientSize& size) override;
    void setMinimumClientSize(const ClientSize& size) override { m_minimum = size; }
    void restore() override { m_minimised = m_maximised = false; }
    bool minimised() const override { return m_minimised; }
    std::vector<DisplayMode> displayModes() const override { return m_modes; }
    bool enterFullScreen(const DisplayMode& mode) override;
    void leaveFullScreen() override;

    // For tests and the event replay.
    // The user drags the window to a new client size (posts Resized); given
    // before the window is created, it is the size the window opens with.
    void resizeByUser(const ClientSize& size);
    void setMinimised(bool on) { m_minimised = on; }
    void setDisplayModes(std::vector<DisplayMode> modes) { m_modes = std::move(modes); }
    bool fullScreen() const { return m_fullScreen; }
    // The menu strip that full screen reveals while the pointer is at the
    // top edge or Alt is held, in client pixels.
    void setMenuStripHeight(int height) { m_stripHeight = height; }
    int menuStripHeight() const { return m_stripHeight; }
    bool menuStripRevealed() const { return m_stripShown; }
    const DisplayMode& fullScreenMode() const { return m_fullMode; }
    const ClientSize& minimumClientSize() const { return m_minimum; }
    // The last picture as shown (3 bytes a pixel, rows packed) and where.
    const std::vector<uint8_t>& picture() const { return m_picture; }
    int pictureWidth() const { return m_pictureW; }
    int pictureHeight() const { return m_pictureH; }
    const PixelRect& pictureAt() const { return m_at; }
    // Picture pixels read again since the start: what an upload would cost.
    int64_t uploadedPixels() const { return m_uploaded; }
    void setPad(const PadState& pad) { m_pad = pad; }
    void setScreen(const ScreenArea& area) { m_screen = area; }
    const WindowSpec& wanted() const { return m_spec; }
    const MenuBar& menu() const { return m_menu; }
    const std::string& statusText() const { return m_status; }
    bool shown() const { return m_shown; }
    bool captured() const { return m_captured; }
    bool confined() const { return m_confined; }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    int presentedFrames() const { return m_presented; }
    size_t pendingEvents() const { return m_queue.size(); }
    struct Point {
        int x;
        int y;
    };
    const std::vector<Point>& warps() const { return m_warps; }

private:
    // Full screen: shows or hides the strip as the pointer and Alt say, and
    // tells the engine right after the event that did it.
    void followMenuStrip(const WindowEvent& event);

    WindowSpec m_spec;
    ScreenArea m_screen;
    bool m_created = false;
    bool m_shown = false;
    std::string m_title;
    MenuBar m_menu;
    bool m_menuVisible = true;
    std::string m_status;
    bool m_alwaysOnTop = false;
    bool m_cursorVisible = true;
    bool m_captured = false;
    bool m_confined = false;
    std::vector<Point> m_warps;
    std::array<bool, 256> m_held {};
    PadState m_pad;
    int m_presented = 0;
    ClientSize m_client;
    bool m_resizedByUser = false;
    ClientSize m_windowedClient;
    ClientSize m_minimum;
    bool m_minimised = false;
    bool m_maximised = false;
    bool m_fullScreen = false;
    DisplayMode m_fullMode;
    int m_stripHeight = 20;
    bool m_pointerReveals = false;
    bool m_stripShown = false;
    std::vector<DisplayMode> m_modes {
        {1920, 1080, 32, 60}, {1280, 720, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60}};
    std::vector<uint8_t> m_picture;
    int m_pictureW = 0;
    int m_pictureH = 0;
    PixelRect m_at;
    int64_t m_uploaded = 0;
    std::deque<WindowEvent> m_queue;
    const TerminationSignals* m_termination = nullptr;
    bool m_terminationSent = false;
};

} // namespace quoril::platform
