// The SDL main window: the game picture between a menu strip above and a
// status strip below, both drawn with Dear ImGui; events from SDL and from
// the engine itself; game controllers opened as they are plugged in.
#pragma once

#include "platform/window.h"

#include <deque>
#include <functional>
#include <map>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;
union SDL_Event;
struct ImGuiContext;

namespace quoril::platform {

class SdlWindow final : public Window {
public:
    SdlWindow();
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool create(const WindowSpec& wanted) override;
    bool created() const override { return m_window != nullptr; }
    void show() override;
    void destroy() override;
    void setTitle(const std::string& utf8) override;
    std::string title() const override { return m_title; }
    void setMenu(const MenuBar& menu) override
    {
        m_menu = menu;
        m_dirty = true;
    }
    void setMenuVisible(bool visible) override
    {
        m_menuVisible = visible;
        m_dirty = true;
    }
    bool menuVisible() const override { return m_menuVisible; }
    void setStatusText(const std::string& utf8) override
    {
        m_status = utf8;
        m_dirty = true;
    }
    void setAlwaysOnTop(bool on) override;
    WindowPlacement placement() const override;
    ScreenArea screen() const override;

    bool pollEvent(WindowEvent& event) override;
    bool waitForEvent(int timeoutMs) override;
    void postEvent(const WindowEvent& event) override;

    void setCursorVisible(bool visible) override;
    bool cursorVisible() const override { return m_cursorVisible; }
    void captureMouse(bool on) override;
    void confinePointer(bool on) override;
    void warpMouse(int x, int y) override;
    bool keyHeld(int vk) const override;
    bool capsLockOn() const override;
    PadState pad() override;
    void present() override;

    void showPicture(const PictureView& picture, const PixelRect& at, std::span<const PixelRect> changed) override;
    ClientSize clientSize() const override;
    int menuBarHeight() const override;
    void setClientSize(const ClientSize& size) override;
    void setMinimumClientSize(const ClientSize& size) override;
    void restore() override;
    bool minimised() const override;
    std::vector<DisplayMode> displayModes() const override;
    bool enterFullScreen(const DisplayMode& mode) override;
    void leaveFullScreen() override;

    // The SDL window, for the message boxes that belong to it.
    SDL_Window* handle() const { return m_window; }
    // Its renderer, for the textures a dialog draws (a preview picture).
    SDL_Renderer* renderer() const { return m_renderer; }

    // Runs a modal dialog over the game picture until `frame`, called once
    // per drawn frame inside the ImGui frame, returns false. The game waits
    // meanwhile: keys, pointer and text go to the dialog, and every other
    // event (posted ones, resizes, controllers, a quit) is kept for the game
    // and delivered after it. A quit, or the window's close when
    // `closeEnds`, ends the dialog early; the result is then false.
    bool runModal(const std::function<bool()>& frame, bool closeEnds);
    // Texts a dialog draws: their characters join the font atlas (from the
    // next frame on).
    void addGlyphs(const std::string& utf8);

private:
    // Turns one SDL event into ours; false when it is not for the game.
    bool translate(const SDL_Event& sdl, WindowEvent& out);
    void drawMenuBar();
    void drawStatusBar();
    void openPad(int deviceIndex);
    // Strip heights in window points; the menu strip is hidden in full
    // screen unless Alt or an open menu brings it over the picture.
    int menuHeight() const;
    int statusHeight() const;
    // Drawable pixels per window point (above 1 on high-density screens).
    float pixelRatio() const;
    // The menu strip's height in drawable pixels as laid out now.
    int menuPixels() const;
    int statusPixels() const;
    // Draws one frame; with a dialog, its answer (false: it closed).
    bool drawFrame(const std::function<bool()>* dialog = nullptr);
    // Full screen: tells the engine the strip's height when it was revealed
    // or 0 when it hid, so the picture can move below it.
    void announceMenuStrip();

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_picture = nullptr;
    int m_pictureW = 0;
    int m_pictureH = 0;
    bool m_hasPicture = false;
    PixelRect m_at;
    // Something on screen changed: the next present draws a frame.
    bool m_dirty = true;
    // Frames still drawn after input, so the strips settle (hover, menus).
    int m_settleFrames = 0;
    bool m_fullScreen = false;
    // Full screen: the menu strip shows over the picture while the pointer
    // is at the screen's top edge or on the strip.
    bool m_menuRevealed = false;
    // The strip height last announced (0: hidden).
    int m_stripAnnounced = 0;
    int m_savedX = 0;
    int m_savedY = 0;
    int m_savedW = 0;
    int m_savedH = 0;
    ImGuiContext* m_imgui = nullptr;
    uint32_t m_postedType = 0;
    WindowSpec m_spec;
    std::string m_title;
    MenuBar m_menu;
    bool m_menuVisible = true;
    bool m_menuOpen = false;
    bool m_altHeld = false;
    std::string m_status;
    bool m_cursorVisible = true;
    std::deque<WindowEvent> m_posted;
    std::deque<WindowEvent> m_fromMenu;
    std::map<int, _SDL_GameController*> m_pads; // by instance id, in plug-in order of ids
};

} // namespace quoril::platform
