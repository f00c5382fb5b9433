// The text calls through scripts: the message instructions rewind and run
// the game's hooks in the script thread, the console and history calls, and
// a replay of the last page.
#include "../runtime/script_fixture.h"
#include "text/text_calls.h"
#include "text/text_system.h"
#include "text_support.h"

namespace quoril::text {
namespace {

class TextCallsTest : public testing::ScriptFixture {
protected:
    TextCallsTest() : m_graphics(rt().files(), rt().errors())
    {
        m_page = m_graphics.pages().create(640, 480, false, true);
        TextServices services {
            m_graphics,
            host().files(),
            rt().files(),
            m_settings,
            [this] { return (dir() / "savedata").string(); },
            [this] { return m_page->handle; },
            [this] { return rt().scheduler().IsSkipping(); },
            [](std::string_view) {},
        };
        m_text = std::make_unique<TextSystem>(services);
        registerTextCalls(rt().syscalls(), rt(), *m_text);
    }
    ~TextCallsTest() override
    {
        // Threads first: freeing one drops its font stack.
        rt().releaseAll();
        m_text.reset();
    }

    // The source with PAGE replaced by the front page's handle.
    std::string withPage(std::string source)
    {
        for (size_t at = source.find("PAGE"); at != std::string::npos; at = source.find("PAGE"))
            source.replace(at, 4, std::to_string(m_page->handle));
        return source;
    }

    graphics::Graphics m_graphics;
    graphics::Page* m_page = nullptr;
    std::unique_ptr<TextSystem> m_text;
};

// Hooks that count what the console asks for and keep the speaker's name.
const char* kHooks = R"(
.function 0xF7A4C8D8
    load.i ++@opened@GLOBAL
    pop
    ret
.function 0x44A4FF72
    params string
    load.s _name:-2
    put.s @name@GLOBAL
    ret
.function 0x47BB540C
    params int int int int int int
    load.i ++@lines@GLOBAL
    pop
    load.i _x:-3
    put.i @lastX@GLOBAL
    ret
.function 0x20CE505D
    load.i ++@waits@GLOBAL
    pop
    ret
.function 0x93B38A0B
    load.i ++@clears@GLOBAL
    pop
    ret
)";

TEST_F(TextCallsTest, MessagesRunTheGamesHooksAndTheHistoryCountsPages)
{
    addObject("story", withPage(R"(
.entry $main@GLOBAL
.function $main@GLOBAL
    push.i 0
    put.i @opened@GLOBAL
    push.i 0
    put.i @lines@GLOBAL
    push.i 0
    put.i @waits@GLOBAL
    push.i 0
    put.i @clears@GLOBAL
    push.i 100
    push.i 200
    push.i 50
    push.i 100
    push.i PAGE
    sys.drop console_set 5
    msgctl "w"
    text "太郎「こんにちは」"
    msg
    msgctl "p"
    msgctl "w"
    text "二ページ目の文章はここで折り返します"
    msg
    sys 0x88B4B26C 0 ; page count
    put.i @pages@GLOBAL
    sys 0x0E42730D 0 ; pen x
    put.i @x@GLOBAL
    sys 0x8CFC4573 0 ; sentence buffer
    put.s @sentence@GLOBAL
    push.i 50
    push.i 100
    sys.drop 0xF1F8A206 2 ; the pen back to the area start, not logged
    push.i -1
    sys.drop 0x59180BBB 1 ; replay
    ret
)") + kHooks);
    EXPECT_EQ(run("story"), 5);
    EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0]);
    EXPECT_EQ(globalInt("@opened@GLOBAL"), 1);
    EXPECT_EQ(globalText("@name@GLOBAL"), "太郎");
    EXPECT_EQ(globalInt("@waits@GLOBAL"), 1);
    EXPECT_EQ(globalInt("@pages@GLOBAL"), 2);
    EXPECT_EQ(globalText("@sentence@GLOBAL"), "二ページ目の文章はここで折り返します");
    // One line for the first message, two for the second, and the replay
    // of the last page lays its two lines out again.
    EXPECT_EQ(globalInt("@lines@GLOBAL"), 5);
    EXPECT_EQ(globalInt("@x@GLOBAL"), 100 + 8 * 20);
    EXPECT_EQ(globalInt("@clears@GLOBAL"), 2);
    EXPECT_GT(testing::inkPixels(*m_page, 100, 50, 200, 100), 300);
}

TEST_F(TextCallsTest, ControlsFromTheScriptBecomeCommands)
{
    addObject("ctl", withPage(R"(
.entry $main@GLOBAL
.function $main@GLOBAL
    ; the first value nearest the top, as for system calls
    push.i -1
    push.i 0x123456
    msgctl "c"
    push.i 7
    msgctl "s"
    push.i 42
    text "値は"
    msgctl "d"
    sys 0x88B4B26C 0 ; page count
    ret
)"));
    run("ctl");
    const MessageHistory& h = m_text->console().history();
    auto newest = h.entryBefore(MessageHistory::kSize);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->text, "s0x00000007");
    auto before = h.entryBefore(newest->position);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->text, "c0x001234560xffffffff");
    EXPECT_EQ(m_text->console().state().colour, 0x123456);
    EXPECT_EQ(m_text->console().speed(), 7);
    EXPECT_EQ(testing::u8(rt().interpreter().pendingMessage()), "値は42");
}

TEST_F(TextCallsTest, AConsoleOnAMissingPageFallsBackToTheFrontPage)
{
    addObject("bad", R"(
.entry $main@GLOBAL
.function $main@GLOBAL
    push.i 10
    push.i 10
    push.i 0
    push.i 0
    push.i 999
    sys.drop console_set 5
    push.i 999
    push.i 0
    push.i 0
    sys.drop fontout_locate 3
    push.s "nofont.ttf"
    sys.drop load_font 1
    ret
)");
    run("bad");
    EXPECT_TRUE(testing::anyContains(boxes(), "console_set : ページが存在しません"));
    EXPECT_TRUE(testing::anyContains(boxes(), "fontout_locate: 出力先ページが存在しません"));
    EXPECT_TRUE(testing::anyContains(boxes(), "load_font: ファイル[nofont.ttf]が存在しません"));
    EXPECT_EQ(m_text->console().state().page, m_page->handle);
    EXPECT_EQ(m_text->fonts().pen().page, m_page->handle);
}

} // namespace
} // namespace quoril::text

namespace quoril::text {
namespace {

TEST_F(TextCallsTest, EachThreadHasItsOwnPenStack)
{
    addObject("pens", withPage(R"(
.entry $main@GLOBAL
.function $main@GLOBAL
    push.i 0xFF
    sys.drop 0x90816C6E 1 ; the pen's colour
    sys.drop 0xB75C3B5F 0 ; push a default pen
    sys.drop 0xB75C3B5F 0
    sys.drop 0x9A661709 0 ; pop one
    push.i -1
    sys.drop 0xCF35F0E3 1 ; wait until the thread is asked to end
    ret
)"));
    start("pens");
    runtime::ScriptThread* main = rt().threads().main();
    ASSERT_NE(main, nullptr);
    const uint64_t serial = main->serial;
    cycle();
    cycle(1);
    FontSystem& fonts = m_text->fonts();
    EXPECT_EQ(fonts.penDepth(serial), 2u);
    EXPECT_EQ(fonts.pen(serial).colour, 0xFFFFFF) << "the pushed pen has the defaults";
    EXPECT_EQ(fonts.penDepth(serial + 1), 0u) << "another thread starts without pens";
    rt().releaseAll();
    EXPECT_EQ(fonts.penDepth(serial), 0u) << "a freed thread's pens go with it";
}

} // namespace
} // namespace quoril::text

#include "graphics/png_writer.h"

namespace quoril::text {
namespace {

// A story page through the message instruction: the ink on the page lies
// where the line-breaking rules put the lines. On a mismatch the page is
// written as text_story.png in the test folder.
TEST_F(TextCallsTest, TheStoryPageHoldsTextWhereTheRulesBreakIt)
{
    m_settings.game["NAMEPOPUP"] = 0; // the quote at the end is story text, not a speaker's
    addObject("story", withPage(R"(
.entry $main@GLOBAL
.function $main@GLOBAL
    push.i 100
    push.i 200
    push.i 50
    push.i 100
    push.i PAGE
    sys.drop console_set 5
    msgctl "w"
    text "あいうえおかきくけこ。さしすせそたち「なにぬ」"
    msg
    ret
)"));
    run("story");
    // Lines (10 full-width characters fit 200 pixels): the tenth character
    // goes on with 。, and 「 may not end the second line.
    struct Band {
        int y;
        int inkFrom, inkTo; // columns relative to the area that hold the line
    };
    const Band lines[] = {{50, 0, 180}, {75, 0, 180}, {100, 0, 100}};
    bool ok = true;
    for (const Band& b : lines) {
        SCOPED_TRACE(b.y);
        const int inside = testing::inkPixels(*m_page, 100 + b.inkFrom, b.y, b.inkTo - b.inkFrom, 20);
        const int after = testing::inkPixels(*m_page, 100 + b.inkTo, b.y, 200 - b.inkTo, 20);
        EXPECT_GT(inside, (b.inkTo - b.inkFrom) * 2);
        EXPECT_EQ(after, 0);
        ok = ok && inside > 0 && after == 0;
    }
    EXPECT_EQ(testing::inkPixels(*m_page, 100, 125, 200, 25), 0) << "no fourth line";
    if (!ok || ::testing::Test::HasFailure()) {
        std::vector<uint8_t> png = graphics::encodePng(*m_page);
        writeFile("text_story.png", png);
        ADD_FAILURE() << "page written to " << (dir() / "text_story.png").string();
    }
}

} // namespace
} // namespace quoril::text
