// The display state and what it does: the front page switch, the geometry
// of the window and of full screen, the zoom page's cell rescaling, the
// hand-over of changed pixels to the window, and the pointer mapping.
#include "graphics/presentation.h"

#include "graphics/bilinear_scale.h"
#include "graphics/graphics.h"

#include <algorithm>
#include <cmath>

namespace quoril::graphics {

namespace {

// Beyond this many separate rectangles a frame sends the whole picture.
constexpr size_t kMostRects = 64;
constexpr int64_t kToggleGuardMs = 1000;

// The part of the rectangle inside a w by h picture. The sums are 64-bit so that a huge rectangle
// cannot overflow. {-5, 10, 20, 20} in 640x480 gives {0, 10, 15, 20}; nothing left gives all
// zeros, which callers detect by a width of 0.
platform::PixelRect clipped(const Rect& r, int32_t w, int32_t h)
{
    int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(r.x) + r.w, w), y1 = std::min<int64_t>(int64_t(r.y) + r.h, h);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

bool isScaled(const DisplayGeometry& g) { return g.scaleX != 1.0 || g.scaleY != 1.0; }

} // namespace

// Graphics keeps pointers to this object until the destructor clears them, so it must outlive the
// presentation.
Presentation::Presentation(Graphics& graphics, platform::Window& window) : m_graphics(graphics), m_window(window)
{
    m_graphics.setScreenRepaint(this);
    m_graphics.setPointerMapping(this);
}

Presentation::~Presentation()
{
    m_graphics.setScreenRepaint(nullptr);
    m_graphics.setPointerMapping(nullptr);
}

void Presentation::configure(const PresentationSettings& settings)
{
    m_settings = settings;
    m_settings.gameW = std::max(settings.gameW, 1);
    m_settings.gameH = std::max(settings.gameH, 1);
    m_settings.aspectPreference = std::clamp(settings.aspectPreference, 0, 2);
    computeScreenSize();
    applyGeometry();
    // Needed besides applyGeometry, which returns without a repaint when the geometry is unchanged
    // or the window has no client area.
    invalidateAll();
}

// Sets the size that enterFullScreen asks for. A stored size counts only when both sides are
// nonzero, and is clamped: 320x200 becomes 640x480. Otherwise the size is chosen from the window's
// display modes.
void Presentation::computeScreenSize()
{
    if (m_settings.storedScreenW != 0 && m_settings.storedScreenH != 0) {
        m_screen = {std::clamp(m_settings.storedScreenW, 640, 2560), std::clamp(m_settings.storedScreenH, 480, 2560)};
        return;
    }
    std::vector<platform::DisplayMode> modes = m_window.displayModes();
    m_screen =
        fullScreenSize(modes, m_settings.gameW, m_settings.gameH, m_settings.aspectPreference, m_settings.shrinkMode);
}

Page* Presentation::createScreenPage()
{
    Page* page = m_graphics.pages().create(m_settings.gameW, m_settings.gameH, false, true);
    m_screenHandle = page->handle;
    switchFrontPage(page);
    return page;
}

Page* Presentation::frontPage() const { return m_frontHandle ? m_graphics.pages().find(m_frontHandle) : nullptr; }

Page* Presentation::zoomPage() const { return m_zoomHandle ? m_graphics.pages().find(m_zoomHandle) : nullptr; }

void Presentation::dropZoomPage()
{
    if (Page* zoom = zoomPage())
        m_graphics.pages().release(zoom, true);
    m_zoomHandle = 0;
}

// Records the page and its size. A page of the same size keeps geometry, shake and zoom page;
// another size starts again unscaled at the origin. Without a page the last size and geometry stay
// in place.
void Presentation::setFrontPage(Page* page)
{
    if (!page) {
        m_frontHandle = 0;
        dropZoomPage();
        invalidateAll();
        return;
    }
    m_frontHandle = page->handle;
    if (page->width == m_pageW && page->height == m_pageH) {
        invalidateAll();
        return;
    }
    m_pageW = page->width;
    m_pageH = page->height;
    m_geometry = {m_pageW, m_pageH, 1.0, 1.0, 0, 0};
    m_shakeX = m_shakeY = m_menuShift = 0;
    dropZoomPage();
    invalidateAll();
}

int32_t Presentation::switchFrontPage(Page* page)
{
    // Looked up before setFrontPage overwrites the handle; the composer needs the old page and the
    // caller its handle, 0 for none.
    Page* previous = frontPage();
    int32_t previousHandle = previous ? previous->handle : 0;
    setFrontPage(page);
    // A page of the game's size takes the geometry of the current mode; a
    // page of another size stays unscaled at the origin until the next
    // size change.
    if (page && page->width == m_settings.gameW && page->height == m_settings.gameH)
        applyGeometry();
    m_graphics.composer().frontPageChanged(previous, page);
    invalidateAll();
    return previousHandle;
}

void Presentation::setDisplay(const DisplayGeometry& geometry)
{
    m_geometry = geometry;
    // The zoom page has the size of the old display area, so it cannot serve the new geometry.
    dropZoomPage();
    // Sharp scaling is the window's nearest-neighbour stretch of the page
    // itself; only bilinear scaling keeps a copy.
    if (isScaled(geometry) && !m_settings.sharp && geometry.displayW > 0 && geometry.displayH > 0 &&
        geometry.scaleX > 0 && geometry.scaleY > 0)
        m_zoomHandle = m_graphics.pages().create(geometry.displayW, geometry.displayH, false, true)->handle;
    invalidateAll();
}

void Presentation::setShake(int32_t x, int32_t y)
{
    m_shakeX = x;
    m_shakeY = y;
    invalidateAll();
}

// Works in whole thousandths, rounded down to an even number: 1.2355 gives 1235, then 1234, and so
// a scale of 1.234. Infinite and NaN factors are ignored, and the clamp comes before the cast
// because converting an out-of-range double is undefined.
void Presentation::displayZoom(double f)
{
    double scaled = std::floor(f * 1000.0);
    if (!std::isfinite(scaled))
        return;
    int64_t n = static_cast<int64_t>(std::clamp(scaled, -1e9, 1e9));
    if (n % 2 != 0)
        n -= 1;
    const int32_t w = m_settings.gameW, h = m_settings.gameH;
    double s = static_cast<double>(n) / 1000.0;
    setDisplay({w, h, s, s, static_cast<int32_t>(-(w - n) / 2), static_cast<int32_t>(-(h - n) / 2)});
    // Tells paint to drop the offsets once this geometry has been shown.
    m_zoomOnce = true;
}

void Presentation::setGameSize(int32_t w, int32_t h)
{
    m_settings.gameW = std::max(w, 1);
    m_settings.gameH = std::max(h, 1);
    computeScreenSize();
    // fullScreenFit takes the current geometry as an input, so the one for the old game size is
    // cleared first.
    m_geometry = {};
    applyGeometry();
}

void Presentation::setSharp(bool on)
{
    if (m_settings.sharp == on)
        return;
    m_settings.sharp = on;
    // Recompute from scratch: the same geometry may now need a zoom page
    // or none.
    m_geometry = {};
    applyGeometry();
}

// Derives the geometry from the client area, the mode and the sharp setting. A window without
// client area keeps what it has. An unchanged result stops before setDisplay, which would rebuild
// the zoom page and repaint everything.
void Presentation::applyGeometry()
{
    platform::ClientSize client = m_window.clientSize();
    if (client.width <= 0 || client.height <= 0)
        return;
    const int32_t gw = m_settings.gameW, gh = m_settings.gameH;
    DisplayGeometry g;
    if (m_fullScreen) {
        g = m_settings.sharp
            ? sharpGeometry(client.width, client.height, 0, gw, gh)
            : fullScreenFit(client.width, client.height, gw, gh, m_settings.fitMode, m_window.minimised(), m_geometry);
    } else {
        g = m_settings.sharp ? sharpGeometry(client.width, client.height, m_settings.statusReserve, gw, gh)
                             : windowedGeometry(client.width, client.height, m_settings.statusReserve, gw, gh);
    }
    if (g == m_geometry)
        return;
    setDisplay(g);
}

bool Presentation::enterFullScreen()
{
    if (m_fullScreen)
        return true;
    // A nested call made while the window is still switching modes is refused instead of starting
    // a second switch.
    if (m_entering)
        return false;
    m_entering = true;
    const int32_t w = m_screen.width, h = m_screen.height;
    const int32_t bits = m_settings.fullScreenBits, hz = m_settings.fullScreenFrequency;
    // Tried in order until the window accepts one. With 16 bits at 60 Hz configured: 16 at 60,
    // then 24, 32 and 16 with frequency 0, then depth 0. Any other configured depth, such as 8,
    // skips the first entry.
    std::vector<platform::DisplayMode> candidates;
    if (bits == 16 || bits == 24 || bits == 32)
        candidates.push_back({w, h, bits, hz});
    for (int b : {24, 32, 16})
        candidates.push_back({w, h, b, 0});
    candidates.push_back({w, h, 0, 0});
    bool entered = false;
    for (const platform::DisplayMode& mode : candidates)
        if ((entered = m_window.enterFullScreen(mode)))
            break;
    m_entering = false;
    if (!entered)
        return false;
    // State changes only after the window has accepted a mode, so a failure leaves the windowed
    // picture as it was.
    m_fullScreen = true;
    m_geometry = {};
    applyGeometry();
    invalidateAll();
    return true;
}

void Presentation::leaveFullScreen()
{
    if (!m_fullScreen)
        return;
    // The window goes first: applyGeometry below reads its client size, and the cleared flag makes
    // it take the windowed branch.
    m_window.leaveFullScreen();
    m_fullScreen = false;
    m_menuShift = 0;
    m_geometry = {};
    applyGeometry();
    invalidateAll();
}

void Presentation::setMenuShift(int32_t height)
{
    // The shift exists only in full screen, between 0 and the client height; in a window any
    // height gives 0.
    const int32_t shift = m_fullScreen ? std::clamp(height, 0, std::max(m_window.clientSize().height, 0)) : 0;
    if (shift == m_menuShift)
        return;
    m_menuShift = shift;
    invalidateAll();
}

// A refused attempt does not restart the guard. After a toggle at 5000, one at 5600 is refused and
// one at 6000 is allowed.
bool Presentation::toggleAllowed(int64_t nowMs)
{
    if (nowMs - m_lastToggle < kToggleGuardMs)
        return false;
    m_lastToggle = nowMs;
    return true;
}

// Takes page pixels and notes them where paint will look: as cells when a 24-bit page is scaled
// through the zoom page, otherwise as clipped rectangles. Once everything is marked, further
// rectangles add nothing. Without a front page the call has no effect.
void Presentation::invalidate(const Rect& rect)
{
    Page* front = frontPage();
    if (!front)
        return;
    if (zoomPage() && !front->is8bit) {
        m_zoomCells.mark(rect, m_pageW, m_pageH);
        return;
    }
    platform::PixelRect r = clipped(rect, m_pageW, m_pageH);
    if (r.w == 0 || m_allChanged)
        return;
    if (m_changed.size() >= kMostRects)
        m_allChanged = true;
    else
        m_changed.push_back(r);
}

// Marks both records, since the next paint may take either path.
void Presentation::invalidateAll()
{
    m_allChanged = true;
    m_changed.clear();
    m_zoomCells.markAll();
}

// The view points into the page itself or into m_converted, so it holds only while that memory
// stays unchanged. The converted copy lives on between frames, so a palette change shows only
// where the page is invalidated.
platform::PictureView Presentation::viewOf(const Page& page)
{
    if (!page.is8bit)
        return {page.bits, page.stride, page.width, page.height};
    // Through the palette, only where something changed.
    const size_t rowBytes = size_t(page.width) * 3;
    // The size cannot tell two pages of equal size apart; after a page switch it is m_allChanged
    // that forces a full conversion.
    bool whole = m_converted.size() != rowBytes * size_t(page.height) || m_allChanged;
    if (whole)
        m_converted.resize(rowBytes * size_t(page.height));
    auto convert = [&](const platform::PixelRect& r) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            const uint8_t* in = page.row(y) + r.x;
            // In a page 640 wide a row takes 1920 bytes, so pixel (10, 2) starts at 2 * 1920 + 30
            // = 3870.
            uint8_t* out = m_converted.data() + size_t(y) * rowBytes + size_t(r.x) * 3;
            for (int x = 0; x < r.w; ++x, out += 3) {
                const PaletteEntry& e = (*page.palette)[in[x]];
                out[0] = e.blue;
                out[1] = e.green;
                out[2] = e.red;
            }
        }
    };
    if (whole)
        convert({0, 0, page.width, page.height});
    else
        for (const platform::PixelRect& r : m_changed)
            convert(r);
    return {m_converted.data(), static_cast<int>(rowBytes), page.width, page.height};
}

// Sends what changed since the last call, and also runs showPicture with an empty list when only
// the position or size differs. Without a front page an empty picture is shown once, then again
// only after a full invalidation.
void Presentation::paint()
{
    Page* front = frontPage();
    platform::PixelRect at {pictureX(), pictureY(), m_geometry.displayW, m_geometry.displayH};
    if (!front) {
        if (m_allChanged || !m_shownOnce) {
            m_window.showPicture({}, at, {});
            m_shownOnce = true;
            m_allChanged = false;
        }
        return;
    }
    const bool moved = !m_shownOnce || !(at == m_shownAt);
    // The bilinear scaler takes 24-bit pictures only: an 8-bit front page
    // is shown through its palette and stretched by the window instead.
    Page* zoom = front->is8bit ? nullptr : zoomPage();
    if (zoom) {
        std::vector<platform::PixelRect> changed;
        // The target of a scale of the whole page: 640 at 1.5 gives 960. It stays the same for
        // every cell, and only the clip rectangle differs.
        const Rect whole {0, 0, static_cast<int32_t>(std::floor(m_pageW * m_geometry.scaleX)),
            static_cast<int32_t>(std::floor(m_pageH * m_geometry.scaleY))};
        for (int j = 0; j < ZoomCells::kRows; ++j)
            for (int i = 0; i < ZoomCells::kColumns; ++i) {
                if (!m_zoomCells.marked(i, j))
                    continue;
                // Unmarked before the clip test, so a cell wholly outside the zoom page is not
                // looked at again on each paint.
                m_zoomCells.unmark(i, j);
                Rect cell = ZoomCells::zoomRect(i, j, m_pageW, m_pageH, m_geometry.scaleX, m_geometry.scaleY);
                platform::PixelRect r = clipped(cell, zoom->width, zoom->height);
                if (r.w == 0)
                    continue;
                // Each cell gets exactly the pixels a scale of the whole
                // page gives it, so cells join without seams.
                bilinearScaleWithin(*front, {0, 0, m_pageW, m_pageH}, *zoom, whole, m_geometry.scaleX,
                    m_geometry.scaleY, {r.x, r.y, r.w, r.h});
                changed.push_back(r);
            }
        // One rectangle replaces the cell list, so parts of the zoom page that no cell covers are
        // sent as well.
        if (m_allChanged)
            changed.assign(1, {0, 0, zoom->width, zoom->height});
        if (!changed.empty() || moved)
            m_window.showPicture(viewOf(*zoom), at, changed);
    } else {
        if (m_allChanged)
            m_changed.assign(1, {0, 0, m_pageW, m_pageH});
        if (!m_changed.empty() || moved)
            m_window.showPicture(viewOf(*front), at, m_changed);
        // Only after viewOf, which reads this list and m_allChanged to decide what to convert; the
        // flag is cleared below for the same reason.
        m_changed.clear();
    }
    m_allChanged = false;
    m_shownAt = at;
    m_shownOnce = true;
    if (m_zoomOnce) {
        // The zoom call's offsets hold for this one repaint.
        m_zoomOnce = false;
        m_geometry.offsetX = m_geometry.offsetY = 0;
        // The scaled pixels are still right, so no cell is marked; the flag alone has the next
        // paint send the whole picture at its new position.
        m_allChanged = true;
    }
}

// Maps the centre of the window pixel. At scale 2 with the corner at 10, window 15 gives (15.5 -
// 10) / 2 = 2.75, so page 2. Points off the picture are not pulled in: window 9 gives -1. A scale
// of 0 or less counts as 1.
PagePoint Presentation::windowToPage(int windowX, int windowY) const
{
    const double sx = m_geometry.scaleX > 0 ? m_geometry.scaleX : 1.0;
    const double sy = m_geometry.scaleY > 0 ? m_geometry.scaleY : 1.0;
    auto axis = [](int w, int32_t corner, double s) {
        double p = std::floor((w + 0.5 - corner) / s);
        return static_cast<int>(std::clamp(p, -1e9, 1e9));
    };
    return {axis(windowX, pictureX(), sx), axis(windowY, pictureY(), sy)};
}

// Aims at the centre of the scaled page pixel, so that windowToPage leads back to it: page 2 at
// scale 2 with the corner at 10 gives 10 + 2.5 * 2 = 15.
PagePoint Presentation::pageToWindow(int pageX, int pageY) const
{
    const double sx = m_geometry.scaleX > 0 ? m_geometry.scaleX : 1.0;
    const double sy = m_geometry.scaleY > 0 ? m_geometry.scaleY : 1.0;
    auto axis = [](int p, int32_t corner, double s) {
        double w = std::floor(corner + (p + 0.5) * s);
        return static_cast<int>(std::clamp(w, -1e9, 1e9));
    };
    return {axis(pageX, pictureX(), sx), axis(pageY, pictureY(), sy)};
}

bool Presentation::insidePicture(int windowX, int windowY) const
{
    // The picture with its bars: clicks on the bars count as clicks on
    // the game. Below the revealed strip the picture ends lower by its
    // height.
    return windowX >= 0 && windowY >= 0 && windowX <= m_geometry.displayW + 2 * (m_geometry.offsetX + m_shakeX) &&
        windowY <= m_geometry.displayH + 2 * (m_geometry.offsetY + m_shakeY) + m_menuShift;
}

} // namespace quoril::graphics
