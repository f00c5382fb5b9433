// The presentation: which page is the front page, where and how large it
// is shown in the window or on the screen, the zoom page that holds the
// bilinear copy of a scaled picture, shaking, the window/page mapping of
// pointer positions, and the switch between windowed and full screen.
#pragma once

#include "graphics/display_geometry.h"
#include "graphics/page.h"
#include "graphics/pointer_mapping.h"
#include "graphics/screen_repaint.h"
#include "graphics/zoom_cells.h"
#include "platform/window.h"

#include <cstdint>
#include <vector>

namespace quoril::graphics {

class Graphics;

// What start-up reads from the settings for the display.
struct PresentationSettings {
    int32_t gameW = 640; // CLIENT_WIDTH
    int32_t gameH = 480; // CLIENT_HEIGHT
    // Height kept free below the picture for the status strip (windowed).
    int32_t statusReserve = 0;
    int32_t fitMode = 0;             // FullScreenFit
    int aspectPreference = 0;        // 0, 1 or 2: which aspect classes full screen prefers
    int shrinkMode = 0;              // 0, 1 or 2: the smaller full-screen searches of wide games
    int32_t storedScreenW = 0;       // RegWidth3 (0: search)
    int32_t storedScreenH = 0;       // RegHeight3
    int32_t fullScreenBits = 0;      // FullScBits (0: not configured)
    int32_t fullScreenFrequency = 0; // FullScFreq
    bool sharp = false;              // whole-number factors with nearest neighbour
    bool freeResize = false;         // FREEFIXCLIENTAREA
};

class Presentation final : public ScreenRepaint, public PointerMapping {
public:
    // Joins the graphics' repaint and pointer slots; both must outlive it.
    Presentation(Graphics& graphics, platform::Window& window);
    ~Presentation() override;
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Takes the settings, sets the game size and recomputes everything.
    void configure(const PresentationSettings& settings);
    const PresentationSettings& settings() const { return m_settings; }

    // Start-up: the screen page (24-bit, game size, kept) becomes the front
    // page. Returns it.
    Page* createScreenPage();
    int32_t screenPageHandle() const { return m_screenHandle; }

    // The front page, nullptr before start-up made one or after its page
    // went away.
    Page* frontPage() const;
    int32_t frontHandle() const { return frontPage() ? m_frontHandle : 0; }
    // The display's own switch: a page of another size is shown unscaled
    // at the origin until the geometry is recomputed.
    void setFrontPage(Page* page);
    // set_frontbuffer's switch: the composition is told and the geometry of
    // the current mode applied. Returns the previous front page's handle.
    int32_t switchFrontPage(Page* page);

    // The display values, stored as given; a scale other than 1 gets the
    // zoom page. Everything is repainted.
    void setDisplay(const DisplayGeometry& geometry);
    const DisplayGeometry& geometry() const { return m_geometry; }
    // The screen offset call: the picture moves by (x, y) window pixels.
    void setShake(int32_t x, int32_t y);
    int32_t shakeX() const { return m_shakeX; }
    int32_t shakeY() const { return m_shakeY; }
    // The zoom call: display game size at scale n = f x 1000 rounded down
    // to even, offsets -(game - n) / 2, for one repaint.
    void displayZoom(double f);
    bool hasZoomPage() const { return zoomPage() != nullptr; }

    // A new game size: the full-screen size is searched again and the
    // geometry recomputed (the caller gives the window its new size).
    void setGameSize(int32_t w, int32_t h);

    // The window's client area changed (or the mode did): the windowed
    // geometry or the full-screen fit is recomputed.
    void applyGeometry();
    // Sharp scaling on or off (windowed and full screen).
    void setSharp(bool on);

    // The full-screen menu strip was revealed (`height` client pixels) or
    // hid (0): the picture moves down below it, bars and pointer mapping
    // with it. Windowed the strip has its own room and nothing moves.
    void setMenuShift(int32_t height);
    int32_t menuShift() const { return m_menuShift; }

    bool fullScreen() const { return m_fullScreen; }
    // Enters full screen in the display mode of the full-screen size;
    // false when no candidate mode can be set (the window stays).
    bool enterFullScreen();
    void leaveFullScreen();
    // The display size full screen uses.
    ScreenSize screenSize() const { return m_screen; }
    // The guard of the window's toggles: true (and the time noted) when at
    // least 1000 ms have passed since the last toggle.
    bool toggleAllowed(int64_t nowMs);

    // ScreenRepaint: `rect` in front-page pixels.
    void invalidate(const Rect& rect) override;
    void invalidateAll() override;
    // Rescales the marked cells into the zoom page and hands the window
    // what changed. Called once per due frame, after the composition.
    void paint();

    // PointerMapping: a window pixel shows the page pixel under its centre;
    // a page pixel's window point is the centre of where it is shown.
    PagePoint windowToPage(int windowX, int windowY) const override;
    PagePoint pageToWindow(int pageX, int pageY) const override;
    bool insidePicture(int windowX, int windowY) const override;

private:
    Page* zoomPage() const;
    void dropZoomPage();
    void computeScreenSize();
    // The picture's corner in the client area.
    int32_t pictureX() const { return m_geometry.offsetX + m_shakeX; }
    // The client area stays where it is when the full-screen strip shows,
    // so the picture moves down by the strip's height to stay uncovered.
    int32_t pictureY() const { return m_geometry.offsetY + m_shakeY + m_menuShift; }
    platform::PictureView viewOf(const Page& page);

    Graphics& m_graphics;
    platform::Window& m_window;
    PresentationSettings m_settings;
    int32_t m_frontHandle = 0;
    int32_t m_screenHandle = 0;
    int32_t m_zoomHandle = 0;
    int32_t m_pageW = 0;
    int32_t m_pageH = 0;
    DisplayGeometry m_geometry;
    int32_t m_shakeX = 0;
    int32_t m_shakeY = 0;
    int32_t m_menuShift = 0;
    ZoomCells m_zoomCells;
    bool m_fullScreen = false;
    bool m_entering = false;
    ScreenSize m_screen;
    int64_t m_lastToggle = INT64_MIN / 2;
    // The zoom call's display lasts one repaint.
    bool m_zoomOnce = false;
    // What the window has not seen yet, in picture pixels.
    std::vector<platform::PixelRect> m_changed;
    bool m_allChanged = true;
    platform::PixelRect m_shownAt;
    bool m_shownOnce = false;
    // An 8-bit front page is shown through its palette from here.
    std::vector<uint8_t> m_converted;
};

} // namespace quoril::graphics
