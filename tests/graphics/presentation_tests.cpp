// The presentation on the headless window: the geometry and fit tables,
// the display-mode search, the front page switch, the zoom page's cells,
// what reaches the window, and the pointer mapping over many window sizes.
#include "graphics/bilinear_scale.h"
#include "graphics/box_fills.h"
#include "graphics/presentation.h"
#include "graphics/presentation_calls.h"
#include "graphics_fixture.h"
#include "platform/headless/headless_window.h"

#include <gtest/gtest.h>

using namespace quoril;
using namespace quoril::testing;
using graphics::DisplayGeometry;

namespace {

TEST(DisplayGeometry, WindowedAndSharpFits)
{
    struct Case {
        int cw, ch, reserve, gw, gh;
        bool sharp;
        DisplayGeometry want;
    } const cases[] = {
        // The game at one and a half times, bars left and right.
        {1280, 720, 0, 640, 480, false, {960, 720, 1.5, 1.5, 160, 0}},
        {640, 513, 33, 640, 480, false, {640, 480, 1.0, 1.0, 0, 0}},
        // Narrower than the game: smaller, bars above and below.
        {320, 480, 0, 640, 480, false, {320, 240, 0.5, 0.5, 0, 120}},
        {1920, 1080, 0, 1280, 720, false, {1920, 1080, 1.5, 1.5, 0, 0}},
        // Sharp: whole factors only, never below one.
        {1280, 720, 0, 640, 480, true, {640, 480, 1.0, 1.0, 320, 120}},
        {1400, 1000, 0, 640, 480, true, {1280, 960, 2.0, 2.0, 60, 20}},
        {300, 200, 0, 640, 480, true, {640, 480, 1.0, 1.0, -170, -140}},
    };
    for (const Case& c : cases) {
        DisplayGeometry g = c.sharp ? graphics::sharpGeometry(c.cw, c.ch, c.reserve, c.gw, c.gh)
                                    : graphics::windowedGeometry(c.cw, c.ch, c.reserve, c.gw, c.gh);
        EXPECT_EQ(g, c.want) << c.cw << "x" << c.ch << (c.sharp ? " sharp" : "");
    }
}

TEST(DisplayGeometry, FullScreenFitTable)
{
    const DisplayGeometry current {1, 2, 3.0, 4.0, 5, 6};
    struct Case {
        int sw, sh, gw, gh, mode;
        bool minimised;
        DisplayGeometry want;
    } const cases[] = {
        {1024, 768, 800, 600, 0, false, {800, 600, 1.0, 1.0, 112, 84}},
        {1280, 720, 640, 480, 1, false, {960, 720, 1.5, 1.5, 160, 0}},
        {1280, 1024, 800, 600, 2, false, {800, 720, 1.0, 1.2, 240, 152}},
        {1280, 1024, 1024, 768, 2, false, {1024, 998, 1.0, 1.3, 128, 13}},
        {1280, 900, 800, 600, 3, false, {800, 900, 1.0, 1.5, 240, 0}},
        {1280, 900, 800, 600, 4, false, {800, 900, 1.05, 1.5, 0, -150}},
        // A screen narrower than the game always fits the whole game.
        {800, 600, 1024, 768, 0, false, {800, 600, 800.0 / 1024, 800.0 / 1024, 0, 0}},
        // Unknown modes change nothing; minimised is mode 0.
        {1280, 720, 640, 480, 7, false, current},
        {1280, 720, 640, 480, 1, true, {640, 480, 1.0, 1.0, 320, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphics::fullScreenFit(c.sw, c.sh, c.gw, c.gh, c.mode, c.minimised, current), c.want)
            << c.sw << "x" << c.sh << " mode " << c.mode;
}

TEST(DisplayGeometry, DisplayModeSearch)
{
    using graphics::DisplayMode;
    using graphics::ScreenSize;
    EXPECT_EQ(graphics::aspectClass(1024, 768), 0);
    EXPECT_EQ(graphics::aspectClass(1280, 800), 1);
    EXPECT_EQ(graphics::aspectClass(1280, 720), 2);

    const std::vector<DisplayMode> modes = {{1920, 1080, 32, 60}, {1680, 1050, 32, 60}, {1600, 900, 32, 60},
        {1280, 1024, 32, 60}, {1280, 800, 32, 60}, {1024, 768, 32, 60}, {800, 600, 8, 60}};
    // Each preference tries its classes in order; the smallest fitting mode wins.
    EXPECT_EQ(graphics::fullScreenSize(modes, 800, 600, 0, 0), (ScreenSize {1024, 768}));
    EXPECT_EQ(graphics::fullScreenSize(modes, 800, 600, 1, 0), (ScreenSize {1280, 800}));
    EXPECT_EQ(graphics::fullScreenSize(modes, 800, 600, 2, 0), (ScreenSize {1600, 900}));
    // Modes of 14 bits or fewer do not count; nothing found: the game size.
    EXPECT_EQ(graphics::fullScreenSize(modes, 2000, 1200, 2, 0), (ScreenSize {2000, 1200}));
    EXPECT_FALSE(graphics::searchDisplayMode(std::vector<DisplayMode> {{800, 600, 8, 60}}, 640, 480, 0));

    // A 1280 x 720 game on a 1024-wide desktop without a mode that large
    // searches for 800 x 450.
    const std::vector<DisplayMode> small = {{1024, 768, 32, 60}, {1024, 576, 32, 60}, {854, 480, 32, 60}};
    int shrink = graphics::shrinkModeFor(1280, 1024, 0);
    EXPECT_EQ(shrink, 2);
    EXPECT_EQ(graphics::fullScreenSize(small, 1280, 720, 2, shrink), (ScreenSize {854, 480}));
    EXPECT_EQ(graphics::fullScreenSize(small, 1280, 720, 2, 1), (ScreenSize {1024, 576}));
    EXPECT_EQ(graphics::shrinkModeFor(1280, 1920, 0), 0);
    EXPECT_EQ(graphics::shrinkModeFor(1280, 1200, 0), 1);
    EXPECT_EQ(graphics::shrinkModeFor(1024, 800, 2), 0);
}

class Presentation : public GraphicsFixture {
protected:
    struct Switch final : graphics::FullScreenSwitch {
        graphics::Presentation* p = nullptr;
        void setFullScreen(bool on) override { on ? (void)p->enterFullScreen() : p->leaveFullScreen(); }
    };

    Presentation()
    {
        platform::WindowSpec wanted;
        wanted.clientWidth = 640;
        wanted.clientHeight = 480;
        m_window.create(wanted);
        m_switch.p = &m_presentation;
        graphics::registerPresentationCalls(rt().syscalls(), rt(), m_graphics, m_presentation, m_switch);
        graphics::PresentationSettings s;
        s.gameW = 640;
        s.gameH = 480;
        m_presentation.configure(s);
        m_screen = m_presentation.createScreenPage();
    }

    void resize(int w, int h)
    {
        m_window.resizeByUser({w, h});
        m_presentation.applyGeometry();
    }

    // A picture with detail everywhere, so that scaling faults show.
    void pattern(graphics::Page& page)
    {
        for (int32_t y = 0; y < page.height; ++y)
            for (int32_t x = 0; x < page.width; ++x) {
                uint8_t* p = page.at(x, y);
                p[0] = uint8_t(x * 7 + y);
                p[1] = uint8_t(y * 5);
                p[2] = uint8_t((x ^ y) * 3);
            }
    }

    platform::HeadlessWindow m_window;
    graphics::Presentation m_presentation {m_graphics, m_window};
    Switch m_switch;
    graphics::Page* m_screen = nullptr;
};

TEST_F(Presentation, ScaledWindowShowsTheZoomPageInTheMiddle)
{
    resize(1280, 720);
    const DisplayGeometry& g = m_presentation.geometry();
    EXPECT_EQ(g, (DisplayGeometry {960, 720, 1.5, 1.5, 160, 0}));
    EXPECT_TRUE(m_presentation.hasZoomPage());
    m_presentation.paint();
    EXPECT_EQ(m_window.pictureWidth(), 960);
    EXPECT_EQ(m_window.pictureHeight(), 720);
    EXPECT_EQ(m_window.pictureAt(), (platform::PixelRect {160, 0, 960, 720}));

    // Back to the game size: no zoom page, the page itself at the origin.
    resize(640, 480);
    EXPECT_FALSE(m_presentation.hasZoomPage());
    m_presentation.paint();
    EXPECT_EQ(m_window.pictureAt(), (platform::PixelRect {0, 0, 640, 480}));
}

TEST_F(Presentation, SetFrontBufferSwitchesPagesAndRefusesUnknownOnes)
{
    resize(1280, 720);
    int32_t other = call(runtime::sys::page_create.id, {800, 600});
    EXPECT_EQ(call(runtime::sys::set_frontbuffer.id, {other}), m_screen->handle);
    // A page of another size shows unscaled at the origin.
    EXPECT_EQ(m_presentation.geometry(), (DisplayGeometry {800, 600, 1.0, 1.0, 0, 0}));
    EXPECT_FALSE(m_presentation.hasZoomPage());
    EXPECT_EQ(m_presentation.frontHandle(), other);

    EXPECT_EQ(call(runtime::sys::set_frontbuffer.id, {99999}), other);
    expectReport("set_frontbuffer : ");
    EXPECT_EQ(m_presentation.frontHandle(), other);

    // The game-sized page takes the window's geometry again.
    EXPECT_EQ(call(runtime::sys::set_frontbuffer.id, {m_screen->handle}), other);
    EXPECT_EQ(m_presentation.geometry().displayW, 960);
    EXPECT_TRUE(m_presentation.hasZoomPage());

    // A released front page leaves nothing shown rather than freed memory.
    int32_t third = call(runtime::sys::page_create.id, {640, 480});
    call(runtime::sys::set_frontbuffer.id, {third});
    call(runtime::sys::page_release.id, {third});
    EXPECT_EQ(m_presentation.frontPage(), nullptr);
    m_presentation.paint();
    EXPECT_TRUE(m_window.picture().empty());
}

TEST_F(Presentation, ZoomCellsAreMarkedByTheRectanglesTheyTouch)
{
    graphics::ZoomCells cells;
    cells.mark({0, 0, 1, 1}, 640, 480);
    int marked = 0;
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 16; ++i)
            marked += cells.marked(i, j);
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(cells.marked(0, 0));
    // A rectangle ending on a cell edge also marks the cell beyond it (its
    // right edge is not left of that cell's left edge).
    cells.clear();
    cells.mark({0, 0, 40, 1}, 640, 480);
    EXPECT_TRUE(cells.marked(1, 0));
    EXPECT_FALSE(cells.marked(2, 0));
    EXPECT_EQ(graphics::ZoomCells::cellRect(15, 8, 640, 480), (graphics::Rect {600, 426, 40, 54}));
}

TEST_F(Presentation, OnlyMarkedCellsAreRescaledAndTheyJoinWithoutSeams)
{
    resize(1280, 720);
    pattern(*m_screen);
    m_presentation.invalidateAll();
    m_presentation.paint();
    int64_t before = m_window.uploadedPixels();
    // An unchanged frame hands nothing to the window.
    m_presentation.paint();
    EXPECT_EQ(m_window.uploadedPixels(), before);

    // Change one small spot: only its cell (and margin) is rescaled.
    graphics::boxFill(*m_screen, {300, 200, 4, 4}, 0xFFFFFF);
    m_presentation.invalidate({300, 200, 4, 4});
    m_presentation.paint();
    int64_t cellPixels = m_window.uploadedPixels() - before;
    EXPECT_GT(cellPixels, 0);
    EXPECT_LT(cellPixels, 960 * 720 / 40);

    // What the window shows equals one bilinear scale of the whole page.
    graphics::Page* whole = m_graphics.pages().create(960, 720, false);
    graphics::bilinearScale(*m_screen, {0, 0, 640, 480}, *whole, {0, 0, 960, 720}, 1.5, 1.5);
    const std::vector<uint8_t>& shown = m_window.picture();
    ASSERT_EQ(shown.size(), size_t(960) * 720 * 3);
    size_t differing = 0;
    for (int32_t y = 0; y < 720; ++y)
        differing += std::memcmp(&shown[size_t(y) * 960 * 3], whole->row(y), 960 * 3) != 0;
    EXPECT_EQ(differing, 0u);
}

TEST_F(Presentation, ShakeAndZoomCallsMoveThePicture)
{
    call(runtime::sys::set_screen_offset.id, {10, -4});
    m_presentation.paint();
    EXPECT_EQ(m_window.pictureAt(), (platform::PixelRect {10, -4, 640, 480}));
    call(runtime::sys::set_screen_offset.id, {0, 0});

    // The zoom call: offsets for one repaint, then back to 0.
    runtime::ScriptThread& t = *rt().threads().current();
    runtime::ScriptFrame& f = t.current();
    int32_t base = f.top;
    t.stack.ensure(base + 3);
    t.stack[f.top++] = runtime::ScriptValue::makeFloat(0.5f);
    runtime::CallContext c(rt(), t, 1, false);
    const runtime::SyscallEntry* zoom = rt().syscalls().find(runtime::sys::set_display_zoom.id);
    zoom->handler(zoom->self, c);
    EXPECT_TRUE(c.returned());
    f.top = base;
    EXPECT_EQ(m_presentation.geometry().scaleX, 0.5);
    m_presentation.paint();
    EXPECT_EQ(m_window.pictureAt().x, -(640 - 500) / 2);
    m_presentation.paint();
    EXPECT_EQ(m_window.pictureAt().x, 0);
}

TEST_F(Presentation, FullScreenTakesTheSearchedModeAndComesBack)
{
    m_window.setDisplayModes({{1280, 720, 32, 60}, {1024, 768, 32, 60}});
    graphics::PresentationSettings s = m_presentation.settings();
    s.aspectPreference = 2;
    s.fitMode = 1;
    m_presentation.configure(s);
    EXPECT_EQ(m_presentation.screenSize(), (graphics::ScreenSize {1280, 720}));
    EXPECT_EQ(call(runtime::sys::full_screen.id, {1}), 1);
    EXPECT_TRUE(m_window.fullScreen());
    EXPECT_EQ(m_window.fullScreenMode().width, 1280);
    EXPECT_EQ(m_presentation.geometry(), (DisplayGeometry {960, 720, 1.5, 1.5, 160, 0}));
    EXPECT_EQ(call(runtime::sys::full_screen.id), 1);
    EXPECT_EQ(call(runtime::sys::full_screen.id, {0}), 0);
    EXPECT_FALSE(m_window.fullScreen());
    EXPECT_EQ(m_presentation.geometry(), (DisplayGeometry {640, 480, 1.0, 1.0, 0, 0}));

    // A mode the display does not have leaves the window as it was.
    s.storedScreenW = 2000;
    s.storedScreenH = 1500;
    m_presentation.configure(s);
    EXPECT_EQ(call(runtime::sys::full_screen.id, {1}), 0);
    EXPECT_FALSE(m_window.fullScreen());
}

TEST_F(Presentation, ToggleGuardLetsOneToggleThroughPerSecond)
{
    EXPECT_TRUE(m_presentation.toggleAllowed(10000));
    EXPECT_FALSE(m_presentation.toggleAllowed(10500));
    EXPECT_FALSE(m_presentation.toggleAllowed(10999));
    EXPECT_TRUE(m_presentation.toggleAllowed(11000));
}

TEST_F(Presentation, PointerMapsToTheSamePagePixelInEveryWindow)
{
    // Page pixels spread over the picture, corners included.
    const graphics::PagePoint probes[] = {{0, 0}, {639, 479}, {320, 240}, {1, 478}, {637, 2}, {123, 321}};
    auto check = [&](const char* what, int w, int h) {
        const DisplayGeometry& g = m_presentation.geometry();
        for (const graphics::PagePoint& p : probes) {
            graphics::PagePoint at = m_presentation.pageToWindow(p.x, p.y);
            if (g.scaleX >= 1.0 && g.scaleY >= 1.0) {
                // Every page pixel has window pixels; its point maps back to it.
                EXPECT_EQ(m_presentation.windowToPage(at.x, at.y), p) << what << " " << w << "x" << h;
            }
            EXPECT_TRUE(m_presentation.insidePicture(at.x, at.y)) << what << " " << w << "x" << h;
        }
        // Every window pixel of the picture maps to a page pixel that is
        // shown at that same window pixel when the picture is smaller than
        // the page, and to a page pixel whose window point maps back when
        // it is larger.
        for (int y = g.offsetY; y < g.offsetY + g.displayH; y += 37)
            for (int x = g.offsetX; x < g.offsetX + g.displayW; x += 41) {
                graphics::PagePoint p = m_presentation.windowToPage(x, y);
                ASSERT_TRUE(p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 480) << what << " " << x << "," << y;
                graphics::PagePoint back = m_presentation.pageToWindow(p.x, p.y);
                if (g.scaleX <= 1.0 && g.scaleY <= 1.0)
                    EXPECT_EQ(back, (graphics::PagePoint {x, y})) << what;
                else
                    EXPECT_EQ(m_presentation.windowToPage(back.x, back.y), p) << what;
            }
    };
    for (int w = 200; w <= 2600; w += 173)
        for (int h = 150; h <= 1600; h += 131) {
            resize(w, h);
            check("window", w, h);
        }
    graphics::PresentationSettings s = m_presentation.settings();
    s.sharp = true;
    m_presentation.configure(s);
    for (int w = 640; w <= 2600; w += 391) {
        resize(w, w * 3 / 4 + 50);
        check("sharp", w, w * 3 / 4 + 50);
    }
    s.sharp = false;
    std::vector<platform::DisplayMode> modes;
    for (int w : {1024, 1280, 1600, 1920, 2560})
        modes.push_back({w, w * 9 / 16, 32, 60});
    m_window.setDisplayModes(modes);
    for (const platform::DisplayMode& m : modes)
        for (int fit : {0, 1, 2, 3}) {
            s.fitMode = fit;
            s.storedScreenW = m.width;
            s.storedScreenH = m.height;
            m_presentation.leaveFullScreen();
            m_presentation.configure(s);
            ASSERT_TRUE(m_presentation.enterFullScreen());
            check("full screen", m.width, fit);
        }
}

} // namespace

namespace {

TEST_F(Presentation, AnEightBitFrontPageIsShownThroughItsPaletteWhenScaled)
{
    resize(1280, 960);
    graphics::Page* page = m_graphics.pages().create(640, 480, true);
    int32_t indexed = page->handle;
    (*page->palette)[7] = {0x10, 0x20, 0x30, 0};
    std::memset(page->bits, 7, page->byteCount());
    call(runtime::sys::set_frontbuffer.id, {indexed});
    m_presentation.paint();
    // The window gets the page's colours (blue, green, red) to stretch.
    ASSERT_EQ(m_window.pictureWidth(), 640);
    EXPECT_EQ(m_window.pictureAt(), (platform::PixelRect {0, 0, 1280, 960}));
    EXPECT_EQ(m_window.picture()[0], 0x10);
    EXPECT_EQ(m_window.picture()[1], 0x20);
    EXPECT_EQ(m_window.picture()[2], 0x30);
}

} // namespace
