// Script error reports: the call-chain prefix at every depth, release-mode
// silence, the debug log and its echo, the clipboard copy, and the
// out-of-memory stop.
#include "calls_fixture.h"

#include "runtime/out_of_memory_report.h"

#include <new>

using namespace quoril;
using quoril::testing::CallsFixture;

namespace {

// Adds one helper to the shared fixture: it builds two script objects whose calls nest to a chosen
// depth, so that a report's prefix can be compared with frames whose line numbers are known in
// advance.
class ErrorReportTest : public CallsFixture {
protected:
    // START.QRO's entry (line 12) calls $f1 in TITLE.QRO, $f1 (line 41)
    // calls $f2 (line 42) and so on; the frame at `depth` reports an unknown
    // system call. Returns the box text.
    std::string reportAtDepth(int depth)
    {
        std::string title = ".entry none\n";
        for (int k = 1; k <= depth; ++k) {
            title += ".function $f" + std::to_string(k) + "@GLOBAL\n    line " + std::to_string(40 + k) + "\n";
            title += k < depth ? "    call.drop $f" + std::to_string(k + 1) + "@GLOBAL 0\n" : "    sys.drop 0x12345678 0\n";
            title += "    ret\n";
        }
        // At depth 0 the loop adds no function, so this one keeps the object from being without
        // any.
        title += ".function $unused@GLOBAL\n    ret\n";
        std::string start = ".entry main\n.function $main@GLOBAL\nmain:\n    line 12\n";
        start += depth > 0 ? "    call.drop $f1@GLOBAL 0\n" : "    sys.drop 0x12345678 0\n";
        start += "    ret\n";
        // Each depth defines the same two names again, so the objects of the depth before are
        // released first. Clearing the shown boxes makes the last box belong to this run.
        rt().releaseAll();
        m_dialogs.clearShown();
        addObject("title", title);
        addObject("start", start);
        // The start object calls $f1 by its global name alone, without naming the object that
        // holds it, so title is fetched before start runs.
        rt().objects().GetScriptObject("title");
        run("start");
        // Without a box the result is an empty string, which fails the caller's comparison;
        // calling back() on an empty container would be undefined.
        return boxes().empty() ? std::string() : boxes().back().text;
    }
};

// The identifier appears as eight hexadecimal digits without 0x, the number the scripts pass to
// sys.drop.
const char* kMessage = "組み込み関数[12345678]は定義されていません";

} // namespace

TEST_F(ErrorReportTest, TheCallChainShowsAtMostTheFourInnermostFrames)
{
    const char* prefixes[] = {
        "START.QRO(12) : ",
        "START.QRO(12).TITLE.QRO(41) : ",
        "START.QRO(12).TITLE.QRO(41).TITLE.QRO(42) : ",
        "START.QRO(12).TITLE.QRO(41).TITLE.QRO(42).TITLE.QRO(43) : \n",
        "TITLE.QRO(41).TITLE.QRO(42).TITLE.QRO(43).TITLE.QRO(44) : \n",
        "TITLE.QRO(42).TITLE.QRO(43).TITLE.QRO(44).TITLE.QRO(45) : \n",
    };
    for (int depth = 0; depth <= 5; ++depth) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(reportAtDepth(depth), std::string(prefixes[depth]) + kMessage);
        EXPECT_EQ(boxes().back().icon, platform::BoxIcon::Error);
        EXPECT_EQ(boxes().back().buttons, platform::BoxButtons::RetryCancel);
    }
    // Every report also went to the log, and the last one to the clipboard.
    EXPECT_NE(logText().find(std::string("121103_1856 ") + prefixes[5] + kMessage + "\n"), std::string::npos);
    // Six reports were made and only the sixth is found here, so a report replaces the text of the
    // report before it.
    EXPECT_EQ(m_clipboard.text().value_or(""), std::string(prefixes[5]) + kMessage);
}

TEST_F(ErrorReportTest, AnObjectNameIsNeverTakenForAFormat)
{
    // The name ends up in the prefix in upper case. If the finished prefix were used as a format,
    // its %S would ask for an argument that nobody passed.
    addObject("p%s", ".entry main\n.function $main@GLOBAL\nmain:\n    line 3\n    sys.drop 0x12345678 0\n    ret\n");
    run("p%s");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, std::string("P%S.QRO(3) : ") + kMessage);
}

TEST_F(ErrorReportTest, ReportsRunTheHooksAndCancelEndsTheProgram)
{
    struct Window final : runtime::ReportWindow {
        int cancels = 0;
        int preDialogs = 0;
        void exitAfterCancel() override { ++cancels; }
        void beforeBox() override { ++preDialogs; }
        std::string caption() override { return base::engineText("題名"); }
    } window;
    int& cancels = window.cancels;
    int& preDialogs = window.preDialogs;
    // The window is handed over by address, so it must outlive each report made below.
    rt().errors().services().window.set(&window);
    m_dialogs.setPolicy(platform::AnswerPolicy::Cancel);
    // Switched on beforehand so that the check after the run can show the report turning it off.
    rt().scheduler().modes().readSkip = true;
    runBody("sys.drop 0x12345678 0");
    EXPECT_FALSE(rt().scheduler().modes().readSkip);
    // This override only counts, so the test process lives on after the Cancel answer and the
    // number of calls can be checked.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(preDialogs, 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "題名");
}

TEST_F(ErrorReportTest, ReleaseModeSilencesReportsAndTheLog)
{
    rt().setReleaseMode(true);
    m_clipboard.setText("kept");
    rt().scheduler().modes().forceSkip = true;
    // Tries an unknown identifier, the debug log and the debug box in turn. The assignment at the
    // end shows that the script ran on past all three.
    runBody("sys.drop 0x12345678 0\npush.s \"x\"\nsys.drop 0xF3679C34 1\npush.s \"x\"\nsys.drop 0xDCC0D033 1\n"
            "push.i 1\nput.i @after@GLOBAL");
    rt().errors().ScriptWarning("warning");
    rt().errors().DebugLog("line");
    EXPECT_EQ(globalInt("@after@GLOBAL"), 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(dir() / "debugout.log"));
    EXPECT_EQ(m_clipboard.text().value_or(""), "kept");
    // No box was shown, so the skip mode stays on, unlike in the test above where a report
    // switched it off.
    EXPECT_TRUE(rt().scheduler().modes().forceSkip);
}

TEST_F(ErrorReportTest, WarningsGoToTheLogOnlyAndEveryLineIsEchoed)
{
    std::vector<std::string> echoed;
    rt().errors().setLogEcho([&](const std::string& line) { echoed.push_back(line); });
    rt().scheduler().modes().forceSkip = true;
    rt().errors().ScriptWarning(base::engineText("警告 %d"), {int64_t(7)});
    rt().errors().DebugLog(base::engineText("二行目"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(rt().scheduler().modes().forceSkip);
    EXPECT_EQ(logText(), "121103_1856 警告 7\n121103_1856 二行目\n");
    // The same two lines are compared as raw bytes here: the file on disk is CP932, not UTF-8.
    EXPECT_EQ(readFile(dir() / "debugout.log"), base::utf8ToCp932("121103_1856 警告 7\n121103_1856 二行目\n"));
    // The echo receives the time stamp too, but not the line break that ends each line in the
    // file.
    EXPECT_EQ(echoed, (std::vector<std::string> {"121103_1856 警告 7", "121103_1856 二行目"}));
}

TEST_F(ErrorReportTest, TheReportCopyAppendsOnceAndNeverSplitsACharacter)
{
    runtime::ErrorReporter& errors = rt().errors();
    // The first report after a plain copy is joined to it, which uses up the chance to append:
    // "debug " and "report" become one text, and "second" then stands alone.
    errors.copyPlain("debug ");
    errors.copyReport("report");
    EXPECT_EQ(m_clipboard.text().value_or(""), "debug report");
    errors.copyReport("second");
    EXPECT_EQ(m_clipboard.text().value_or(""), "second");

    // 4097 bytes: "a" and 2048 double-byte characters. The clipboard keeps
    // 4096 bytes at most, which would end in half a character.
    std::string longText = "a";
    for (int i = 0; i < 2048; ++i)
        longText += base::engineText("あ");
    errors.copyPlain("x");
    errors.copyReport(longText);
    std::string kept = base::utf8ToCp932(m_clipboard.text().value_or(""));
    // 1 + 2047 x 2 = 4095. Byte 4096 would be the first half of the last character, so it is
    // dropped as well. The kept text starts with longText itself, without the "x" copied before
    // it.
    EXPECT_EQ(kept, longText.substr(0, 4095));
}

TEST(OutOfMemoryReport, ShowsItsBoxAndEndsTheProgram)
{
    // The handler ends the process, so the statement runs in a child process and the message is
    // matched against the child's stderr. The installed handler is called directly, so no memory
    // has to run out.
    EXPECT_EXIT(
        {
            platform::HeadlessDialogs dialogs(platform::AnswerPolicy::Retry, true);
            runtime::OutOfMemoryReport report(dialogs);
            std::get_new_handler()();
        },
        ::testing::ExitedWithCode(runtime::kOutOfMemoryExitCode), "malloc: メモリ容量が不足しています。処理を中断します。");
}

TEST(OutOfMemoryReport, RestoresTheHandlerBeforeIt)
{
    // The inner scope ends the report's life before the last check. The dialogs are declared
    // first, so they are destroyed after the report that refers to them.
    std::new_handler before = std::get_new_handler();
    {
        platform::HeadlessDialogs dialogs(platform::AnswerPolicy::Retry, false);
        runtime::OutOfMemoryReport report(dialogs);
        EXPECT_NE(std::get_new_handler(), before);
    }
    EXPECT_EQ(std::get_new_handler(), before);
}
