// The display end to end on the headless window: --screenshot of the
// front page, the screen capture's BMP, the full-screen toggles with their
// guard and the requests of "IGNORESCREENMODE".
#include "graphics/png_decoder.h"
#include "program_fixture.h"
#include "shell/menu_layout.h"

using namespace quoril;
using namespace quoril::testing;

namespace {

// Fills the screen page with 0x00BBGGRR 0x00336699 and waits
// two seconds of game time before it ends the program.
const char* kFillAndWait = R"(.entry main
.function $init@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.i 0x336699
    push.i 480
    push.i 640
    push.i 0
    push.i 0
    sys 0x3E11F2C5 0
    sys.drop 0xD01BE374 6
    push.i 2000
    sys.drop 0xCF35F0E3 1
    sys.drop 0x8D8FB32E 0
    ret
)";

using Display = ProgramFixture;

TEST_F(Display, ScreenshotIsTheFrontPageAtExit)
{
    settings();
    object("start", kFillAndWait);
    m_options.screenshotFile = (m_dir / "shot.png").string();
    EXPECT_EQ(run(), 0);
    std::ifstream in(m_dir / "shot.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    graphics::PageList pages;
    graphics::DecodedPicture picture = graphics::decodePng(bytes, pages);
    ASSERT_NE(picture.colour, nullptr);
    EXPECT_EQ(picture.colour->width, 640);
    EXPECT_EQ(picture.colour->height, 480);
    EXPECT_EQ(graphics::pixelColour(*picture.colour, 320, 240), 0x336699u);

    // A file that cannot be written makes the run fail, with the reason.
    m_options.screenshotFile = (m_dir / "no-such-folder" / "shot.png").string();
    EXPECT_EQ(run(), 1);
}

TEST_F(Display, CaptureWritesTheFrontPageAsBmp)
{
    settings();
    object("start", kFillAndWait);
    std::string path = (m_dir / "capture.bmp").string();
    m_dialogs.setSaveFileAnswer(path);
    events("100 key down F5\n");
    EXPECT_EQ(run(), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bmp.size(), 54u + 640 * 480 * 3 + 2);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    auto u32 = [&](size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t(bmp[at + 3]) << 24; };
    EXPECT_EQ(u32(2), 640u * 480 * 3 + 56);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 640u);
    EXPECT_EQ(u32(22), 480u);
    // Blue, green, red of the fill colour.
    EXPECT_EQ(bmp[54], 0x33);
    EXPECT_EQ(bmp[55], 0x66);
    EXPECT_EQ(bmp[56], 0x99);
    EXPECT_EQ(stored("CapFolder"), m_dir.string());
}

TEST_F(Display, AltEnterTogglesFullScreenOncePerSecond)
{
    object("start", kFillAndWait);
    struct Case {
        const char* events;
        bool fullScreen;
    } const cases[] = {
        {"100 key down Return alt\n", true},
        // The second press comes 500 ms after the first: it is ignored.
        {"100 key down Return alt\n600 key down Return alt\n", true},
        {"100 key down Return alt\n1200 key down Return alt\n", false},
        // The configured full-screen key toggles the same way.
        {"100 key down F4\n", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own user settings: a stored full screen would
        // start the next run in full screen.
        std::string section = "CASE" + std::to_string(n++);
        settings("TITLEBAR Test\nREG_LOCAL " + section + "\n");
        events(c.events);
        m_options.maxGameMs = 1500;
        bool full = false;
        m_inspect = [&](shell::Program& p) { p.addExitStep("probe", [&] { full = p.presentation().fullScreen(); }); };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(full, c.fullScreen) << c.events;
        EXPECT_EQ(stored("WinStat", "QUORIL_SYSTEM", section), c.fullScreen ? "1" : "0") << c.events;
        // The exit returns the window before it goes.
        EXPECT_FALSE(m_window.fullScreen());
    }
    // A full screen stored at the last exit comes back at the start.
    settings("TITLEBAR Test\nREG_LOCAL CASE0\n");
    events("");
    m_options.maxGameMs = 300;
    bool full = false;
    m_inspect = [&](shell::Program& p) { p.addExitStep("probe", [&] { full = p.presentation().fullScreen(); }); };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(full);
}

TEST_F(Display, RevealedMenuStripMovesThePictureBelowIt)
{
    object("start", kFillAndWait);
    const int strip = m_window.menuStripHeight();
    ASSERT_GT(strip, 3);
    // A screen of the game's size: the picture fills it from the top edge.
    // Event files hold page pixels, so a move to page y is a move to the
    // window's y plus the shift already applied.
    m_window.setDisplayModes({{640, 480, 32, 60}});
    const std::string full = "100 key down Return alt\n";
    struct Case {
        std::string events;
        int shift; // how far the picture is down at the end
    } const cases[] = {
        // Windowed the strip has its own room: the top edge moves nothing.
        {"300 move 100 2\n", 0},
        {full + "300 move 100 2\n", strip},
        // Over the revealed strip it stays; below it, it hides.
        {full + "300 move 100 2\n400 move 100 -1\n", strip},
        {full + "300 move 100 2\n400 move 100 200\n", 0},
        // Alt reveals it while held.
        {full + "300 key down Alt\n", strip},
        {full + "300 key down Alt\n400 key up Alt\n", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        settings("TITLEBAR Test\nREG_LOCAL STRIP" + std::to_string(n++) + "\n");
        events(c.events);
        m_options.maxGameMs = 1000;
        int32_t shift = -1;
        graphics::DisplayGeometry g;
        platform::PixelRect shown;
        graphics::PagePoint corner {}, toWindow {}, toPage {};
        bool insideBottom = false;
        m_inspect = [&](shell::Program& p) {
            p.addExitStep("probe", [&] {
                graphics::Presentation& pr = p.presentation();
                shift = pr.menuShift();
                g = pr.geometry();
                shown = m_window.pictureAt();
                corner = pr.pageToWindow(0, 0);
                toWindow = pr.pageToWindow(10, 40);
                toPage = pr.windowToPage(g.offsetX + 10, g.offsetY + 40 + c.shift);
                insideBottom = pr.insidePicture(0, g.displayH + 2 * g.offsetY + c.shift);
            });
        };
        EXPECT_EQ(run(), 0);
        SCOPED_TRACE(c.events);
        EXPECT_EQ(shift, c.shift);
        // The picture, as shown and as the pointer finds it, is down by the
        // shift; the page point under the pointer is the same one.
        EXPECT_EQ(shown, (platform::PixelRect {g.offsetX, g.offsetY + c.shift, g.displayW, g.displayH}));
        EXPECT_EQ(corner, (graphics::PagePoint {g.offsetX, g.offsetY + c.shift}));
        EXPECT_EQ(toWindow, (graphics::PagePoint {g.offsetX + 10, g.offsetY + 40 + c.shift}));
        EXPECT_EQ(toPage, (graphics::PagePoint {10, 40}));
        EXPECT_TRUE(insideBottom);
    }
}

TEST_F(Display, IgnoreScreenModePostsTheRequestsInstead)
{
    settings("TITLEBAR Test\nIGNORESCREENMODE 1\n");
    object("start", kFillAndWait);
    struct Case {
        const char* event;
        int request;
    } const cases[] = {{"key down Return alt", 92}, {"command 40002", 92}, {"command 40003", 93}};
    for (const Case& c : cases) {
        events(std::string("100 ") + c.event + "\n");
        m_options.maxGameMs = 500;
        int last = 0;
        bool full = true;
        m_inspect = [&](shell::Program& p) {
            p.addExitStep("probe", [&] {
                last = p.requests().lastHandled();
                full = p.presentation().fullScreen();
            });
        };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(last, c.request) << c.event;
        EXPECT_FALSE(full) << c.event;
    }
}

TEST_F(Display, SharpScalingIsAMenuChoiceKeptInTheUserSettings)
{
    settings();
    object("start", kFillAndWait);
    events("100 command 40060\n");
    m_options.maxGameMs = 300;
    bool sharp = false;
    m_inspect = [&](shell::Program& p) { p.addExitStep("probe", [&] { sharp = p.screenModes().sharp(); }); };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(sharp);
    EXPECT_EQ(stored("SharpScaling"), "1");
    // The next start reads it back.
    events("");
    sharp = false;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(sharp);
}

} // namespace

namespace {

TEST_F(Display, GameSizeCallGivesTheWindowTheNewSize)
{
    // 0x09C43040 (320, 200): a picture of that size, the front page cleared;
    // 0x29098EC0 (800, 600): the game size, and the window follows.
    settings();
    object("start", R"(.entry main
.function $init@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.i 0x336699
    push.i 480
    push.i 640
    push.i 0
    push.i 0
    sys 0x3E11F2C5 0
    sys.drop 0xD01BE374 6
    push.i 200
    push.i 320
    sys.drop 0x09C43040 2
    push.i 600
    push.i 800
    sys.drop 0x29098EC0 2
    push.i 100
    sys.drop 0xCF35F0E3 1
    sys.drop 0x8D8FB32E 0
    ret
)");
    graphics::DisplayGeometry geometry;
    uint32_t colour = 1;
    m_inspect = [&](shell::Program& p) {
        p.addExitStep("probe", [&] {
            geometry = p.presentation().geometry();
            colour = graphics::pixelColour(*p.presentation().frontPage(), 10, 10);
        });
    };
    EXPECT_EQ(run(), 0);
    // The status reserve of a development run stays below the picture.
    EXPECT_EQ(m_window.clientSize(), (platform::ClientSize {800, 610}));
    EXPECT_EQ(geometry.displayW, 800);
    EXPECT_EQ(geometry.displayH, 600);
    EXPECT_EQ(colour, 0u);
}

} // namespace

namespace {

TEST_F(Display, WindowSizeRulesAndMaximising)
{
    object("start", kFillAndWait);
    struct Case {
        const char* settings;
        platform::ClientSize dragged;
        platform::ClientSize want; // the client size at the end
        int32_t displayW;
    } const cases[] = {
        // A free window dragged close to its default size snaps back to it.
        {"FREEFIXCLIENTAREA 1\n", {660, 505}, {640, 490}, 640},
        // Further away it keeps the size, and the picture follows.
        {"FREEFIXCLIENTAREA 1\n", {1280, 970}, {1280, 970}, 1280},
        // A fixed window does not snap; the picture follows what it got.
        {"", {660, 505}, {660, 505}, 660},
    };
    int n = 0;
    for (const Case& c : cases) {
        settings(std::string("TITLEBAR Test\nREG_LOCAL SIZE") + std::to_string(n++) + "\n" + c.settings);
        m_window.resizeByUser(c.dragged);
        m_options.maxGameMs = 300;
        int32_t displayW = 0;
        m_inspect = [&](shell::Program& p) {
            p.addExitStep("probe", [&] { displayW = p.presentation().geometry().displayW; });
        };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(m_window.clientSize(), c.want) << c.settings << c.dragged.width;
        EXPECT_EQ(displayW, c.displayW) << c.settings << c.dragged.width;
        EXPECT_EQ(m_window.minimumClientSize(), (platform::ClientSize {560, 440}));
    }

    // Maximising a window asks for full screen.
    settings("TITLEBAR Test\nREG_LOCAL MAXIMISE\n");
    m_window.postEvent(platform::WindowEvent::of(platform::EventKind::Maximized));
    bool full = false;
    m_inspect = [&](shell::Program& p) { p.addExitStep("probe", [&] { full = p.presentation().fullScreen(); }); };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(full);
}

} // namespace
