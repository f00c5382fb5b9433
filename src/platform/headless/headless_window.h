// A window without a screen: it keeps what the engine shows (title, menu,
// status text, cursor) for tests, and hands out the events given to it.
#pragma once

#include "platform/window.h"

#include <array>
#include <deque>
#include <vector>

namespace quoril::platform {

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

    bool pollEvent(WindowEvent& event) override;
    // Nothing arrives by waiting: the queue is all there is.
    bool waitForEvent(int timeoutMs) override { return !m_queue.empty(); }
    void postEvent(const WindowEvent& event) override { m_queue.push_back(event); }

    void setCursorVisible(bool visible) override { m_cursorVisible = visible; }
    bool cursorVisible() const override { return m_cursorVisible; }
    void captureMouse(bool on) override { m_captured = on; }
    void warpMouse(int x, int y) override { m_warps.push_back({x, y}); }
    bool keyHeld(int vk) const override { return vk >= 0 && vk < 256 && m_held[static_cast<size_t>(vk)]; }
    bool capsLockOn() const override { return false; }
    PadState pad() override { return m_pad; }
    void present() override { ++m_presented; }

    // For tests and the event replay.
    void setPad(const PadState& pad) { m_pad = pad; }
    void setScreen(const ScreenArea& area) { m_screen = area; }
    const WindowSpec& wanted() const { return m_spec; }
    const MenuBar& menu() const { return m_menu; }
    const std::string& statusText() const { return m_status; }
    bool shown() const { return m_shown; }
    bool captured() const { return m_captured; }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    int presentedFrames() const { return m_presented; }
    size_t pendingEvents() const { return m_queue.size(); }
    struct Point {
        int x;
        int y;
    };
    const std::vector<Point>& warps() const { return m_warps; }

private:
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
    std::vector<Point> m_warps;
    std::array<bool, 256> m_held {};
    PadState m_pad;
    int m_presented = 0;
    std::deque<WindowEvent> m_queue;
};

} // namespace quoril::platform
