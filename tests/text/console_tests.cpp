// The console: each command and its hook, the layout step with the speaker
// name, page full, skipping to a choice and the pen after a message.
#include "text/console.h"
#include "text_support.h"

#include <gtest/gtest.h>

namespace quoril::text {
namespace {

using testing::sj;
using testing::u8;

// The members are public because the command table's lambdas reach them through a ConsoleTest
// reference, which protected access would not allow. ReplayTest builds on the same fixture.
class ConsoleTest : public ::testing::Test {
public:
    ConsoleTest()
    {
        // The area covers x 100 to 300 and y 50 to 150. With the 20 high font and a line pitch of
        // 25 it holds four lines, at y 50, 75, 100 and 125; the positions expected below follow
        // from this.
        console().setArea(fx.front().handle, 100, 50, 200, 100); // 10 full-width characters a line
    }

    Console& console() { return fx.console(); }
    FontState& state() { return console().state(); }
    void run(std::string_view command) { console().execute(command, false, fx.host); }
    // Lays the text out step by step until the message is finished; returns
    // the number of steps.
    int layOut(std::string_view utf8)
    {
        pending = sj(utf8);
        int steps = 0;
        // layoutStep works on pending and returns false when the message is finished. That last
        // call is not counted, and the bound of 100 ends the loop if a layout makes no progress.
        while (console().layoutStep(pending, 2, fx.host) && steps < 100)
            ++steps;
        return steps;
    }
    std::vector<std::string> historyEntries()
    {
        std::vector<std::string> out;
        // The walk goes backwards from the end of the buffer, and each entry is inserted at the
        // front, so the result is oldest first. Commands get a backslash to tell them from text.
        for (auto e = console().history().entryBefore(MessageHistory::kSize); e;
             e = console().history().entryBefore(e->position))
            out.insert(out.begin(), (e->command ? "\\" : "") + u8(e->text));
        return out;
    }

    testing::TextFixture fx;
    std::string pending;
};

TEST_F(ConsoleTest, CommandsSetTheStateAndCallTheirHooks)
{
    struct Case {
        const char* command;
        std::vector<uint32_t> hooks;
        std::function<void(ConsoleTest&)> check;
    };
    // A command is a letter followed by its values, each as 0x and eight hex digits, with free
    // text last. Negative numbers are written in two's complement, so -1 is 0xffffffff.
    const Case cases[] = {
        {"c0x00ff00000x01000000", {}, [](ConsoleTest& t) {
             EXPECT_EQ(t.state().colour, 0xFF0000);
             EXPECT_EQ(t.state().decoration, 0x01000000);
         }},
        {"l0x000000200x00000030", {}, [](ConsoleTest& t) {
             EXPECT_EQ(t.state().x, 0x20);
             EXPECT_EQ(t.state().y, 0x30);
         }},
        {"s0x00000005", {}, [](ConsoleTest& t) { EXPECT_EQ(t.console().speed(), 5); }},
        {"t0x000000c8", {}, [](ConsoleTest& t) { EXPECT_EQ(t.fx.host.waits, std::vector<int32_t> {200}); }},
        {"z", {}, [](ConsoleTest& t) { EXPECT_EQ(t.state().noWaits, 1); }},
        {"p", {hook::kPageWait}, [](ConsoleTest& t) {
             EXPECT_EQ(t.state().speed, -1);
             EXPECT_EQ(t.fx.host.titleUpdates, 1);
         }},
        {"P", {hook::kPageWaitKeep}, [](ConsoleTest& t) { EXPECT_EQ(t.fx.host.titleUpdates, 0); }},
        {"N", {hook::kLineFeed}, [](ConsoleTest& t) {
             EXPECT_EQ(t.state().x, 100);
             // A line feed returns x to the left edge and adds the pitch: 50 + 25 = 75.
             EXPECT_EQ(t.state().y, 75);
         }},
        {"xjump here", {hook::kCommandX}, [](ConsoleTest& t) {
             EXPECT_EQ(std::get<std::string>(t.fx.host.hooks[0].args[0]), "jump here");
         }},
        {"g0x000000010xffffff9d0x000000030xffffff9d0xffffff9d0xffffff9d", {hook::kCommandG},
         [](ConsoleTest& t) {
             // Values 6 .. 1, those that are not -99: 3, then 1.
             ASSERT_EQ(t.fx.host.hooks[0].args.size(), 2u);
             // The command lists 1, -99, 3, -99, -99, -99, as 0xffffff9d is -99. Reading from the
             // sixth value back to the first and dropping the -99s leaves 3, then 1.
             EXPECT_EQ(std::get<int32_t>(t.fx.host.hooks[0].args[0]), 3);
             EXPECT_EQ(std::get<int32_t>(t.fx.host.hooks[0].args[1]), 1);
         }},
        {"v1voice\\a001", {}, [](ConsoleTest& t) { EXPECT_EQ(t.fx.host.voices, std::vector<std::string> {"1:voice\\a001"}); }},
        {"q", {}, [](ConsoleTest& t) {
             ASSERT_EQ(t.fx.host.logs.size(), 1u) << "an unknown command is reported";
             EXPECT_EQ(t.fx.host.logs[0], "message : 不明なコマンド [q] は無視しました");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The cases share one console, so what earlier ones recorded or moved is reset here.
        // Colour and speed are not reset and carry over to later cases.
        fx.host.clear();
        fx.host.titleUpdates = 0;
        state().noWaits = 0;
        state().x = state().left;
        state().y = state().top;
        run(c.command);
        EXPECT_EQ(fx.host.hookHashes(), c.hooks);
        c.check(*this);
        // This holds for the unknown command q too: it is reported and still enters the history.
        EXPECT_EQ(historyEntries().back(), std::string("\\") + c.command) << "every command is logged";
    }
}

TEST_F(ConsoleTest, PageClearPutsThePenAtTheAreaStart)
{
    // Each field gets a value other than the one expected after the clear, so a field that w
    // forgets would show up.
    state().x = 180;
    state().y = 90;
    state().indent = 40;
    state().speed = 3;
    state().noWaits = 1;
    run("w");
    EXPECT_EQ(state().x, 100);
    EXPECT_EQ(state().y, 50);
    EXPECT_EQ(state().indent, 0);
    EXPECT_EQ(state().speed, -1);
    EXPECT_EQ(state().noWaits, 0);
    EXPECT_EQ(fx.host.hookHashes(), std::vector<uint32_t> {hook::kPageFull});
}

TEST_F(ConsoleTest, LineFeedRightAfterTheSkipCallDoesNothing)
{
    // The swallowed line feed leaves no trace at all: no hook, no pen movement and no history
    // entry.
    console().skipFirstLineFeed();
    run("n");
    EXPECT_TRUE(fx.host.hooks.empty());
    EXPECT_EQ(state().y, 50);
    EXPECT_TRUE(historyEntries().empty());
    // The flag is one-shot: the next line feed happens.
    run("n");
    EXPECT_EQ(state().y, 75);
    EXPECT_EQ(fx.host.hookHashes(), std::vector<uint32_t> {hook::kLineFeed});
}

TEST_F(ConsoleTest, TimedWaitsAreIgnoredWithNoWaits)
{
    run("z");
    // The wait of 100 is dropped rather than shortened; the same kind of command reaches the host
    // in the command table, where noWaits is 0.
    run("t0x00000064");
    EXPECT_TRUE(fx.host.waits.empty());
}

TEST_F(ConsoleTest, FontCommandTakesHalfTheHeightForAMissingWidth)
{
    // The values are height 24, width -1, line pitch 30 and proportional -1, followed by the face
    // name as CP932 text. The missing width becomes 24 / 2 = 12.
    run("f0x000000180xffffffff0x0000001e0xffffffff" + sj("ＭＳ 明朝"));
    EXPECT_EQ(state().height, 24);
    EXPECT_EQ(state().width, 12);
    EXPECT_EQ(state().linePitch, 30);
    EXPECT_EQ(state().proportional, 0);
    EXPECT_EQ(state().mincho, 1);
    EXPECT_EQ(u8(state().face), "ＭＳ 明朝");
    // -1 keeps the height; an empty face keeps the face.
    run("f0xffffffff0x000000080xffffffff0x00000001");
    EXPECT_EQ(state().height, 24);
    EXPECT_EQ(state().width, 8);
    EXPECT_EQ(state().proportional, 1);
    EXPECT_EQ(u8(state().face), "ＭＳ 明朝");
}

TEST_F(ConsoleTest, FontSizesOutOfRangeAreReportedAndKept)
{
    // The bad values are a height of 0, a height of 65536 and a width that is the lowest 32-bit
    // integer. The second command has a usable width of 16, yet the width stays 10: one bad value
    // rejects the whole command.
    for (const char* command : {"f0x000000000xffffffff0xffffffff0xffffffff", "f0x000100000x000000100xffffffff0xffffffff",
                                "f0x000000140x800000000xffffffff0xffffffff"}) {
        SCOPED_TRACE(command);
        fx.host.clear();
        run(command);
        EXPECT_EQ(fx.host.errors.size(), 1u);
        EXPECT_EQ(state().height, 20);
        EXPECT_EQ(state().width, 10);
    }
}

TEST_F(ConsoleTest, OffsetAndRestoreReturnThePen)
{
    state().x = 120;
    // The offsets are 5 and -10, so the pen goes from (120, 50) to (125, 40). The position before
    // the offset is kept for r.
    run("o0x000000050xfffffff6");
    EXPECT_EQ(state().x, 125);
    EXPECT_EQ(state().y, 40);
    // The two steps are the window opening and one line. Drawing moves the pen on, so r has to
    // bring back the saved position and cannot just subtract the offset.
    EXPECT_EQ(layOut("るび"), 2);
    EXPECT_TRUE(console().sentence().empty()) << "ruby text stays out of the text buffers";
    run("r");
    EXPECT_EQ(state().x, 120);
    EXPECT_EQ(state().y, 50);
}

TEST_F(ConsoleTest, AMessageLaysOutOneLinePerStepWithItsHooks)
{
    // Thirteen characters of 20 pixels need 260, but the area is 200 wide: ten go on the first
    // line and three on the second, which is therefore 60 wide and leaves the pen at 100 + 60 =
    // 160.
    const int steps = layOut("あいうえおかきくけこさしす");
    // Window open, then two lines.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(fx.host.hookHashes(), (std::vector<uint32_t> {hook::kWindowOpen, hook::kLineDrawn, hook::kLineDrawn}));
    // The 2 handed to layoutStep comes back to the host once for each step that asks to be called
    // again.
    EXPECT_EQ(fx.host.rewinds, (std::vector<int> {2, 2, 2}));
    // The line hook: no waits, height, width, y, x, page; the second line
    // starts one pitch down and the pen ends after its last glyph.
    const auto& second = fx.host.hooks[2].args;
    EXPECT_EQ(std::get<int32_t>(second[0]), 0);
    EXPECT_EQ(std::get<int32_t>(second[1]), 20);
    EXPECT_EQ(std::get<int32_t>(second[2]), 60);
    EXPECT_EQ(std::get<int32_t>(second[3]), 75);
    EXPECT_EQ(std::get<int32_t>(second[4]), 100);
    EXPECT_EQ(std::get<int32_t>(second[5]), fx.front().handle);
    EXPECT_EQ(state().x, 160);
    EXPECT_EQ(state().y, 75);
    EXPECT_EQ(u8(console().sentence()), "あいうえおかきくけこさしす");
    EXPECT_EQ(historyEntries(), std::vector<std::string> {"あいうえおかきくけこさしす"});
    // White text on the black page, inside the area only.
    EXPECT_GT(testing::inkPixels(fx.front(), 100, 50, 200, 45), 200);
    // These two strips, left of x 100 and from x 300 on, must stay black over the full page
    // height.
    EXPECT_EQ(testing::inkPixels(fx.front(), 0, 0, 100, 480), 0);
    EXPECT_EQ(testing::inkPixels(fx.front(), 300, 0, 340, 480), 0);
}

TEST_F(ConsoleTest, AProportionalLineThatGoesOnReportsTheWholeAreaWidth)
{
    state().proportional = 1;
    // Showing the window first keeps the window-open hook out of the list, so that after the clear
    // index 0 is the first drawn line.
    console().show(0, 0, fx.host);
    fx.host.clear();
    layOut("あいうえおかきくけこさし");
    ASSERT_EQ(fx.host.hooks.size(), 2u);
    // The first line is followed by more text: its advance is the room
    // from the pen to the right edge, plus one.
    EXPECT_EQ(std::get<int32_t>(fx.host.hooks[0].args[2]), 200 + 1);
    // The last line reports its own advance, two characters of 20.
    EXPECT_EQ(std::get<int32_t>(fx.host.hooks[1].args[2]), 40);
}

TEST_F(ConsoleTest, AMessageEndingAtTheRightEdgeLeavesThePenOnItsLine)
{
    layOut("あいうえおかきくけこ");
    // Ten characters fill the line exactly, 100 + 200 = 300. The wrap is left until more text
    // needs it, so no empty line appears.
    EXPECT_EQ(state().x, 300);
    EXPECT_EQ(state().y, 50);
}

TEST_F(ConsoleTest, TheSpeakerNameGoesToItsHookAndTheQuoteIndents)
{
    console().show(0, 0, fx.host);
    fx.host.clear();
    layOut("太郎「あいうえおかきくけこさし」");
    ASSERT_GE(fx.host.hooks.size(), 1u);
    EXPECT_EQ(fx.host.hooks[0].hash, hook::kSpeakerName);
    EXPECT_EQ(u8(std::get<std::string>(fx.host.hooks[0].args[0])), "太郎");
    EXPECT_EQ(fx.host.hookHashes(), (std::vector<uint32_t> {hook::kSpeakerName, hook::kLineDrawn, hook::kLineDrawn}));
    // The second line starts under the first character after 「.
    EXPECT_EQ(std::get<int32_t>(fx.host.hooks[2].args[4]), 120);
    EXPECT_EQ(state().indent, 0) << "」 resets the indent";
    EXPECT_TRUE(console().inQuote() == false);
    // The name is taken out of the drawn text, but the history keeps the message as it was
    // written.
    EXPECT_EQ(historyEntries(), std::vector<std::string> {"太郎「あいうえおかきくけこさし」"});
}

TEST_F(ConsoleTest, WithoutNamePopupTheNameStaysInTheText)
{
    // The setting turns off name detection as a whole: no speaker hook is called, and the name is
    // drawn and buffered with the quote.
    fx.settings.game["NAMEPOPUP"] = 0;
    console().show(0, 0, fx.host);
    fx.host.clear();
    layOut("太郎「はい」");
    EXPECT_EQ(fx.host.hookHashes(), std::vector<uint32_t> {hook::kLineDrawn});
    EXPECT_EQ(u8(console().sentence()), "太郎「はい」");
}

TEST_F(ConsoleTest, AQuoteOnALaterLineIsNoSpeakerName)
{
    console().show(0, 0, fx.host);
    fx.host.clear();
    // The inner quote follows other text on the second line and looks like a name before a quote.
    // Only the 太郎 at the start of the message may count.
    layOut("太郎「あいうえおかきくけこ彼は『はい』と言った」");
    int names = 0;
    for (const auto& h : fx.host.hooks)
        names += h.hash == hook::kSpeakerName;
    EXPECT_EQ(names, 1);
    fx.host.clear();
    layOut("「あいうえおかきくけこ彼は「はい」と言った」");
    for (const auto& h : fx.host.hooks)
        EXPECT_NE(h.hash, hook::kSpeakerName);
    // The sentence buffer collects both messages, since no page clear came between them. The
    // speaker name of the first is missing because it went to its hook.
    EXPECT_EQ(u8(console().sentence()), "「あいうえおかきくけこ彼は『はい』と言った」"
                                        "「あいうえおかきくけこ彼は「はい」と言った」");
}

TEST_F(ConsoleTest, TextBelowTheAreaStartsANewPage)
{
    for (int hamideout : {1, 0}) {
        SCOPED_TRACE(hamideout);
        // The setting chooses where the overflow is reported: 1 sends it to the errors, 0 to the
        // log. The wording is the same in both.
        fx.settings.game["HAMIDEOUT"] = hamideout;
        console().show(0, 0, fx.host);
        fx.host.clear();
        // This gives 131. At 130 a 20 high line would end exactly at the lower edge of 150, so
        // this is one pixel too far.
        state().y = 50 + 100 - 19; // below top + height - font height
        pending = sj("あふれる");
        // The step that turns the page lays out no text. It returns true so that the caller comes
        // again with the text unchanged.
        EXPECT_TRUE(console().layoutStep(pending, 2, fx.host));
        EXPECT_EQ(fx.host.hookHashes(), std::vector<uint32_t> {hook::kPageFull});
        EXPECT_EQ(fx.host.errors.size(), hamideout == 1 ? 1u : 0u);
        EXPECT_EQ(fx.host.logs.size(), hamideout == 1 ? 0u : 1u);
        const std::string& report = hamideout == 1 ? fx.host.errors[0] : fx.host.logs[0];
        EXPECT_EQ(report, "message : ページからはみ出しました\nあふれる");
        EXPECT_EQ(state().y, 50);
        EXPECT_EQ(state().x, 100);
        EXPECT_EQ(u8(pending), "あふれる") << "the text is laid out on the new page";
        // The rest of the message is laid out here, so the second round does not start in the
        // middle of one.
        while (console().layoutStep(pending, 2, fx.host)) {
        }
    }
}

TEST_F(ConsoleTest, SkippingToAChoiceThrowsUnreadTextAway)
{
    console().show(0, 0, fx.host);
    fx.host.clear();
    fx.host.choice = true;
    fx.host.alreadyRead = false;
    // One step discards the whole message. The pen still moves down one pitch, from 50 to 75,
    // although nothing is drawn.
    EXPECT_EQ(layOut("読んでいない"), 1);
    EXPECT_EQ(fx.host.hookHashes(), std::vector<uint32_t> {hook::kUnreadSkipped});
    EXPECT_EQ(state().y, 75);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(testing::inkPixels(fx.front(), 0, 0, 640, 480), 0);
    fx.host.clear();
    fx.host.alreadyRead = true;
    layOut("読んだ");
    // Text that was already read is skipped without a hook, as there is nothing unread to report.
    EXPECT_TRUE(fx.host.hooks.empty());
}

TEST_F(ConsoleTest, OverlongAndBrokenTextIsCutAndDrawn)
{
    console().show(0, 0, fx.host);
    // The normal area holds four lines and would turn the page again and again; a height of 4800
    // leaves room for the long text.
    state().areaHeight = 480 * 10;
    std::string text(3000, 'a');
    text += "\x82"; // a lead byte at the very end
    pending = text;
    int steps = 0;
    while (console().layoutStep(pending, 2, fx.host) && steps < 1000)
        ++steps;
    // Staying below the bound shows that the layout comes to an end on such input.
    EXPECT_LT(steps, 1000);
    // The cut is reported once for the message, not once per line. The history entry has the 1023
    // bytes that were kept, while the sentence buffer stops at its own limit.
    ASSERT_EQ(fx.host.logs.size(), 1u);
    EXPECT_NE(fx.host.logs[0].find("1023"), std::string::npos);
    EXPECT_EQ(console().sentence().size(), Console::kMaxBuffer);
    EXPECT_EQ(historyEntries().back().size(), 1023u);
}

TEST_F(ConsoleTest, ACharacterWiderThanTheAreaGivesEmptyLinesUntilThePageIsFull)
{
    console().show(0, 0, fx.host);
    state().areaWidth = 10;
    fx.host.clear();
    pending = sj("あ");
    // A 20 wide character does not fit in 10 pixels, so each step just adds a line: y goes 75,
    // 100, 125, 150. The fifth step finds no room and turns the page.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(console().layoutStep(pending, 2, fx.host));
    EXPECT_EQ(state().y, 50 + 100);
    EXPECT_TRUE(console().layoutStep(pending, 2, fx.host));
    EXPECT_EQ(fx.host.hookHashes().back(), hook::kPageFull);
}

TEST_F(ConsoleTest, ControlCommandsCarryTheirValuesAsHexWords)
{
    const ControlValue colour[2] = {{false, 0xFF, {}}, {false, -1, {}}};
    EXPECT_EQ(controlCommand("c", colour), "c0x000000ff0xffffffff");
    // The face is given first but written last, after the four numbers: 20, 10, 25 and 0 become
    // 14, 0a, 19 and 00 at the end of their words. Text has no fixed length, so it has to follow
    // the numbers.
    const ControlValue font[5] = {{true, 0, "face"}, {false, 20, {}}, {false, 10, {}}, {false, 25, {}}, {false, 0, {}}};
    EXPECT_EQ(controlCommand("f", font), "f0x000000140x0000000a0x000000190x00000000face");
    const ControlValue text[1] = {{true, 0, "label"}};
    EXPECT_EQ(controlCommand("x", text), "xlabel");
    EXPECT_EQ(controlCommand("w", {}), "w");
    EXPECT_EQ(controlCommand("v1name", {}), "v1name");
}

} // namespace
} // namespace quoril::text

namespace quoril::text {
namespace {

class ReplayTest : public ConsoleTest {
public:
    // Plays a page as the script would: commands, then a message.
    void play(std::initializer_list<const char*> items)
    {
        for (std::string_view item : items) {
            // The notation matches historyEntries(): a leading backslash marks a command and is
            // removed before running it.
            if (item.front() == '\\')
                run(item.substr(1));
            else
                layOut(item);
        }
    }
    int replay(int32_t start)
    {
        int steps = 0;
        // The same start is passed on each call, and the console keeps track of how far the replay
        // has come. The bound of 500 ends the loop if a replay does not finish.
        while (console().replayStep(start, pending, fx.host) == Console::ReplayResult::Again && steps < 500)
            ++steps;
        return steps;
    }
};

TEST_F(ReplayTest, TheLastPageIsRedrawnWithItsVoiceButNotItsColours)
{
    console().show(0, 0, fx.host);
    play({"\\w", "\\v0a001", "「一ページ目」", "\\p", "\\w", "\\v1b001", "\\c0x0000ff000xffffffff", "「二ページ目」",
          "\\p"});
    const std::vector<std::string> logged = historyEntries();
    state().colour = 0xFFFFFF;
    // This opens a third, empty page. It is why two steps back are needed to reach the second
    // page, and why the history has one entry more than logged.
    run("w");
    fx.host.clear();
    const int32_t lastPage = console().history().previousPageStart(console().history().previousPageStart(-1, false), false);

    replay(lastPage);
    EXPECT_EQ(historyEntries().size(), logged.size() + 1) << "a replay logs nothing";
    EXPECT_EQ(state().colour, 0xFFFFFF) << "colour commands are skipped";
    // The voice is requested with a log mark, which tells a replayed voice from one played by the
    // script. The first page's voice a001 must not appear.
    EXPECT_EQ(fx.host.voices, std::vector<std::string> {"1:b001:log"});
    const std::vector<uint32_t> hooks = fx.host.hookHashes();
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), hook::kLineDrawn), 1);
    // The logged p comes back as the hook that keeps the page, not as the page wait the script
    // ran.
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), hook::kPageWaitKeep), 1);
    ASSERT_EQ(console().voices().count(), 1);
    EXPECT_EQ(console().voices().at(0).voice1, "b001");
    // The record marks the place of the voiced text: one line of pitch 25 at the top of the area.
    EXPECT_EQ(console().voices().at(0).y, 50);
    EXPECT_EQ(console().voices().at(0).height, 25);
    EXPECT_FALSE(console().replayRuns());
}

TEST_F(ReplayTest, ASilentReplayRecordsVoicesWithoutPlayingThem)
{
    console().show(0, 0, fx.host);
    play({"\\w", "\\v0a001", "\\v0a002", "\\v0a003", "「声」"});
    run("w");
    fx.host.clear();
    // With no waits set the replay does not send voices to the host, but it still records them.
    console().setNoWaits(true);
    replay(console().history().previousPageStart(console().history().previousPageStart(-1, false), false));
    EXPECT_TRUE(fx.host.voices.empty());
    ASSERT_EQ(console().voices().count(), 1);
    EXPECT_EQ(console().voices().at(0).voice1, "a001");
    // Three voices came before a single message, so they share one record: the first is voice1,
    // and the others are joined with a comma in voice2.
    EXPECT_EQ(console().voices().at(0).voice2, "a002,a003");
    EXPECT_EQ(state().noWaits, 0) << "the end of a replay clears no waits";
}

TEST_F(ReplayTest, AFineReplayStopsAtTheLineFeedAfterAPageWait)
{
    console().show(0, 0, fx.host);
    play({"\\w", "一行目", "\\p", "\\n", "二行目"});
    fx.host.clear();
    pending.clear();
    // No page clear follows the second line, so one step back finds the start of this page. A
    // replay that ran past the line feed would draw two lines instead of one.
    replay(console().history().previousPageStart(-1, false));
    // "一行目", then "p" (its hook), then the "n" ends the replay.
    const std::vector<uint32_t> hooks = fx.host.hookHashes();
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), hook::kLineDrawn), 1);
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), hook::kPageWaitKeep), 1);
}

TEST_F(ReplayTest, ScriptCommandsAreIgnoredWhileAReplayRuns)
{
    play({"\\w", "ああ", "\\w", "いい"});
    const int32_t start = console().history().previousPageStart(-1, false);
    // A single step leaves the replay unfinished on purpose, so that the next command arrives
    // while it runs.
    EXPECT_EQ(console().replayStep(start, pending, fx.host), Console::ReplayResult::Again);
    ASSERT_TRUE(console().replayRuns());
    run("c0x000000120x00000000");
    EXPECT_NE(state().colour, 0x12);
    // Running the replay to its end lifts the block, and the same colour command then takes
    // effect.
    replay(start);
    run("c0x000000120x00000000");
    EXPECT_EQ(state().colour, 0x12);
}

TEST_F(ReplayTest, AReplayFromTheEndEndsAtOnce)
{
    EXPECT_EQ(console().replayStep(MessageHistory::kSize, pending, fx.host), Console::ReplayResult::Ended);
    // A negative start ends at once as well, like one past the last entry, and neither leaves the
    // console in the replaying state.
    EXPECT_EQ(console().replayStep(-5, pending, fx.host), Console::ReplayResult::Ended);
    EXPECT_FALSE(console().replayRuns());
}

TEST(VoiceRecords, TwentyRecordsAtMost)
{
    VoiceRecords r;
    for (int i = 0; i < 25; ++i) {
        // The calls follow the order of a voiced message: the voice, the line where its text
        // opens, then the line where it closes.
        r.addVoice("v" + std::to_string(i));
        r.openAt(i * 25);
        r.closeLast(i * 25, 25);
    }
    EXPECT_EQ(r.count(), 20);
    // The first twenty records are kept and later ones dropped; a buffer that replaced the oldest
    // would hold v24 here.
    EXPECT_EQ(r.at(19).voice1, "v19");
    EXPECT_EQ(r.at(19).height, 25);
    EXPECT_EQ(r.at(20).voice1, "") << "indexes past the records give an empty one";
    // A record opened without a voice is not counted: play never fills names.
    VoiceRecords plain;
    plain.openAt(50);
    plain.closeLast(50, 25);
    EXPECT_EQ(plain.count(), 0);
}

} // namespace
} // namespace quoril::text

namespace quoril::text {
namespace {

class RecordingSpeech final : public platform::SpeechOutput {
public:
    // The view is copied into a string, because the text behind it need not outlive the call.
    void say(std::string_view utf8) override { said.emplace_back(utf8); }
    void stop() override { ++stops; }
    std::vector<std::string> said;
    int stops = 0;
};

TEST_F(ConsoleTest, SelfVoicingSaysEachMessageWithItsSpeaker)
{
    RecordingSpeech speech;
    SelfVoicing& voicing = fx.text().selfVoicing();
    // The pointer refers to a local object that is destroyed before the fixture, so it is taken
    // back at the end of the test.
    voicing.speech().set(&speech);
    console().show(0, 0, fx.host);
    layOut("誰にも聞こえない");
    EXPECT_TRUE(speech.said.empty()) << "off by default";

    voicing.setEnabled(true);
    EXPECT_EQ(fx.settings.user["SelfVoicing"], 1) << "remembered in the user settings";
    layOut("太郎「長い台詞は二行に|わたって続きます」");
    layOut("地の文です。");
    // The spoken text is not the drawn one: the speaker is put in front with a colon, the quote
    // marks are left out and the forced line break becomes a space. Narration is said unchanged.
    EXPECT_EQ(speech.said, (std::vector<std::string> {"太郎: 長い台詞は二行に わたって続きます", "地の文です。"}));

    fx.host.choice = true;
    layOut("飛ばされる");
    EXPECT_EQ(speech.said.size(), 2u) << "text skipped to a choice is not said";
    voicing.setEnabled(false);
    // Turning the feature off stops the speech once; the count also shows that nothing before it
    // called stop.
    EXPECT_EQ(speech.stops, 1);
    voicing.speech().set(nullptr);
}

} // namespace
} // namespace quoril::text
