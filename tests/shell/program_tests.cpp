// The program end to end on game folders made in the test: start-up's
// refusals, the global initialisation, restarts, the return to the title,
// the exit sequence's writes, replayed input, the menu and the requests.
#include "base/message_format.h"
#include "data/archive_writer.h"
#include "program_fixture.h"
#include "shell/menu_layout.h"

using namespace quoril;
using namespace quoril::testing;

namespace {

// $init logs, the entry function logs and ends the program.
const char* kEndAtOnce = R"(.entry main
.function $init@GLOBAL
    push.s "init ran"
    sys.drop 0xF3679C34 1
    ret
.function $main@GLOBAL
main:
    push.s "main ran"
    sys.drop 0xF3679C34 1
    sys.drop 0x8D8FB32E 0
    ret
)";

// Waits for input; logs "left" when the mask is the left button's.
const char* kWaitForInput = R"(.entry main
.function $init@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.s "waiting"
    sys.drop 0xF3679C34 1
    sys 0x008ACBC0 0
    push.i 1
    eq.i
    jf other
    push.s "left"
    sys.drop 0xF3679C34 1
    sys.drop 0x8D8FB32E 0
    ret
other:
    push.s "other"
    sys.drop 0xF3679C34 1
    sys.drop 0x8D8FB32E 0
    ret
)";

using Program = ProgramFixture;

// The program binds every call of the saves, the system file, the requests
// and the input areas; none answers with the placeholder.
TEST_F(Program, NoCallOfTheSavesRequestsOrInputAreasIsLeftOnThePlaceholder)
{
    settings();
    object("start", kEndAtOnce);
    std::vector<std::string> unbound;
    // The hook gets the live program during run(), and what it finds leaves through the captured
    // vector, which is checked after the run has ended. Checks made inside the hook would not show
    // whether it was called at all.
    m_inspect = [&](shell::Program& p) {
        p.engine().runtime().syscalls().forEach([&](const runtime::SyscallEntry& e) {
            using O = runtime::SyscallOwner;
            // Calls of other owners may still answer with the placeholder; they are passed over
            // here and do not fail the test.
            bool ours =
                e.owner == O::Saves || e.owner == O::SystemFile || e.owner == O::Requests || e.owner == O::InputAreas;
            if (ours && !e.implemented)
                unbound.push_back(base::formatMessage("0x%08X", {int64_t {e.id}}));
        });
    };
    EXPECT_EQ(run(), 0);
    // Comparing whole lists instead of a count makes a failure print the ids of the calls that are
    // not bound.
    EXPECT_EQ(unbound, std::vector<std::string> {});
}

TEST_F(Program, MissingSettingsFileStopsWithItsMessage)
{
    // The start object is in place, so the settings file is the one thing this test holds back.
    object("start", kEndAtOnce);
    EXPECT_EQ(run(), -1);
    ASSERT_EQ(boxTexts().size(), 1u);
    // A reverse search that starts at position 0 can match nowhere but at 0, so this is a prefix
    // test. The rest of the message is left open.
    EXPECT_EQ(boxTexts()[0].rfind("起動に必要なファイルが不足しています。\n", 0), 0u);
    // The refusal has to come before the scripts start, so not even the global initialisation may
    // have logged.
    EXPECT_EQ(count(log(), "init ran"), 0u);
}

TEST_F(Program, SecondInstanceSaysWhyAndEnds)
{
    settings();
    object("start", kEndAtOnce);
    // The test plays the first instance by holding the lock itself. The folder and the title must
    // be the ones the program uses, otherwise the two locks would not meet and the run would start
    // normally.
    platform::PosixInstanceLock first((m_dir / "home").string());
    ASSERT_TRUE(first.tryAcquire("Test Game"));
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("既に起動中です"));
    EXPECT_EQ(count(log(), "init ran"), 0u);
    EXPECT_FALSE(m_window.created()) << "nothing comes up twice";
    first.release();
    // The record of shown boxes carries over from run to run. Without clearing it, the box of the
    // refused run would still be found below and the last check would fail.
    m_dialogs.clearShown();
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(shown("既に起動中です")) << "the lock goes with the first run";
}

TEST_F(Program, MissingInitFunctionIsReportedAndTheExitSequenceRuns)
{
    settings();
    // The object loads and has its entry function, so the run gets as far as looking up the
    // initialisation. The result stays 0, unlike the -1 of a missing settings file.
    object("start", ".entry main\n.function $main@GLOBAL\nmain:\n    ret\n");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("[start.qsr]に $init@GLOBAL 関数がありません"));
    EXPECT_EQ(stored("AbnormalTerminateFlg"), "0") << "the exit sequence stored the window state";
}

// A damaged archive of the scripts shows a box of its own before each retry
// box of the start object. Headless, the retries end as for any failure
// that retrying does not mend, and so does the run.
TEST_F(Program, DamagedScriptArchiveEndsTheRunInsteadOfRetryingForEver)
{
    settings();
    // One byte cannot hold an archive. No start object is written either, so the load of it fails
    // after the archive has been refused.
    write("scenario.arc", "x");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("ファイル[scenario]が破損しています。再インストールしてください"));
    ASSERT_FALSE(m_dialogs.shown().empty());
    // The boxes are recorded in the order they were shown, so the last one tells how the retrying
    // ended: with Cancel on the start object, not with the message about the archive.
    const platform::ShownBox& last = m_dialogs.shown().back();
    EXPECT_EQ(last.text, "QuorilObj : ファイル [start] の読み込みで失敗しました");
    EXPECT_EQ(last.answer, platform::BoxAnswer::Cancel);
    // The bound shows that the retries come to an end without tying the test to their exact
    // number.
    EXPECT_LE(m_dialogs.shown().size(), 8u);
}

TEST_F(Program, ExitSequenceStoresTheWindowStateAndClearsTheCrashFlag)
{
    settings("TITLEBAR Test|Game\nREG_GLOBAL G1\nREG_LOCAL L1\n");
    object("start", kEndAtOnce);
    std::string duringRun;
    // An exit step added from the hook runs inside the exit sequence. Here it reads the settings
    // store at that moment, which separates what was stored before the steps from what is stored
    // by the end of the run.
    m_inspect = [&](shell::Program& p) {
        p.addExitStep("probe", [&] { duringRun = p.engine().config().store().find("AbnormalTerminateFlg").value_or(""); });
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(duringRun, "0") << "the window state is stored before the exit steps run";
    // The last two arguments repeat the REG_GLOBAL and REG_LOCAL names from the settings above.
    // The values must be read back under the same names they were stored under.
    EXPECT_EQ(stored("AbnormalTerminateFlg", "G1", "L1"), "0");
    EXPECT_EQ(stored("WinStat", "G1", "L1"), "0");
    EXPECT_EQ(stored("NANIDO", "G1", "L1"), "1");
    EXPECT_EQ(stored("GameSpeed", "G1", "L1"), "1");
    EXPECT_EQ(count(log(), "init ran"), 1u);
    EXPECT_EQ(count(log(), "main ran"), 1u);
    EXPECT_FALSE(m_window.created()) << "the window is gone at the end";
}

TEST_F(Program, WindowFollowsTheSettingsAndReleaseMode)
{
    settings("TITLEBAR My|Game\nCLIENT_WIDTH 800\nCLIENT_HEIGHT 600\n");
    object("start", kEndAtOnce);
    platform::MenuBar menu;
    std::string status;
    m_inspect = [&](shell::Program& p) {
        // The menu and the status text are copied when the exit steps run, since the run ends with
        // the window gone. The wanted window is recorded separately and is read after the run.
        p.addExitStep("look", [&] {
            menu = m_window.menu();
            status = m_window.statusText();
        });
    };
    EXPECT_EQ(run(), 0);
    // The bar in TITLEBAR separates two parts that the title joins with a space, so "My|Game"
    // becomes "My Game".
    EXPECT_EQ(m_window.wanted().title, "My Game");
    EXPECT_EQ(m_window.wanted().clientWidth, 800);
    EXPECT_EQ(m_window.wanted().clientHeight, 600);
    EXPECT_TRUE(m_window.wanted().statusBar) << "a development run has the status bar";
    EXPECT_NE(status.find("ヘルプ -> バージョン情報"), std::string::npos);
    EXPECT_NE(shell::findMenuItem(menu, shell::Cmd::kErrorLog), nullptr);
    EXPECT_EQ(shell::findMenuItem(menu, shell::Cmd::kHelp), nullptr) << "no HELP_FILE, no help commands";
    EXPECT_EQ(shell::findMenuItem(menu, shell::Cmd::kJoystick), nullptr) << "JOYUSE 0";

    // Without update or fastdata folders the game counts as shipped: the
    // settings file may then lie loose in the game folder.
    std::filesystem::remove_all(m_dir / "fastdata");
    write("quoril.env", "TITLEBAR My|Game\n");
    // The hook set above stays in force, so this run fills the menu and the status text anew, and
    // the menu check below is about the second run.
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(m_window.wanted().statusBar);
    EXPECT_EQ(shell::findMenuItem(menu, shell::Cmd::kErrorLog), nullptr);
    // Both runs share one log file. The first and the last place of the text coincide as long as
    // the second run adds no line of its own.
    EXPECT_EQ(log().find("main ran"), log().rfind("main ran")) << "release mode writes no debug log";
}

TEST_F(Program, TheCrashQuestionAndTheArchiveCacheBelongToShippedGamesWithACacheDescription)
{
    object("start", kEndAtOnce);
    write("pack/member.txt", "archived");
    platform::PosixFileSystem files(m_dir.string());
    // An empty string from the packer means success. The folder is removed afterwards, so the
    // member can be found in the archive alone.
    ASSERT_EQ(
        data::packFolder(files, (m_dir / "pack").string(), (m_dir / "data.arc").string(), data::ArchiveVersion(3)), "");
    std::filesystem::remove_all(m_dir / "pack");
    struct Case {
        const char* what;
        bool shipped;          // the settings file loose (release mode) or in "fastdata"
        bool cacheDescription; // "fastread.inf" names a cache folder
        bool asked;
    } const cases[] = {
        {"a shipped game with an archive cache", true, true, true},
        {"a shipped game without one", true, false, false},
        {"a development run, even with a cache description", false, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts without the settings file in either place and without the cache or its
        // description. Left over from the case before, they would change the mode or make the
        // cache check pass for the wrong reason.
        std::filesystem::remove_all(m_dir / "fastdata");
        std::filesystem::remove_all(m_dir / "cache");
        std::filesystem::remove(m_dir / "quoril.env");
        std::filesystem::remove(m_dir / "fastread.inf");
        write(c.shipped ? "quoril.env" : "fastdata/quoril.env", "TITLEBAR Test|Game\n");
        if (c.cacheDescription)
            write("fastread.inf", (m_dir / "cache").string() + "\n");
        {
            // The last run crashed.
            config::UserStore store(files, m_environment.userConfigDirectory(), "QUORIL_SYSTEM", "QUORIL_RUNTIME");
            // This is the flag that a finished exit sequence sets back to 0, so a 1 makes the next
            // start believe the last run broke off. The store object ends with this block, before
            // the program opens its own.
            store.writeText("AbnormalTerminateFlg", "1");
        }
        m_dialogs.clearShown();
        EXPECT_EQ(run(), 0) << c.what;
        bool asked = false;
        // The question may come among other boxes, so all texts are searched, and a text counts
        // when it begins with the question.
        for (const std::string& text : boxTexts())
            asked = asked || text.find("前回のプログラム実行時に異常終了が確認されました。") == 0;
        EXPECT_EQ(asked, c.asked) << c.what;
        // Both conditions are needed: the first case has both and gets the copy, the second lacks
        // the description and the third is not shipped, so neither of those may have one.
        EXPECT_EQ(std::filesystem::exists(m_dir / "cache" / "data.arc"), c.shipped && c.cacheDescription)
            << c.what << ": the archive is copied to the cache only where the question can discard it";
        EXPECT_EQ(stored("AbnormalTerminateFlg"), "0") << c.what;
    }
}

TEST_F(Program, ADroppedSourceStartsTheCompilerBesideItOutsideReleaseMode)
{
    // The script has to stay alive while the files are dropped. It waits through 100 and 150 and
    // ends with the Return key at 300.
    object("start", kWaitForInput);
    for (bool shipped : {false, true}) {
        std::filesystem::remove_all(m_dir / "fastdata");
        std::filesystem::remove(m_dir / "quoril.env");
        write(shipped ? "quoril.env" : "fastdata/quoril.env", "TITLEBAR Test|Game\n");
        // Started processes add up over runs, so the list is emptied before each case.
        m_processes.spawned.clear();
        events("100 drop /games/src/scene.qrs\n150 drop /games/src/notes.png\n300 key down Return\n");
        EXPECT_EQ(run(), 0);
        std::vector<std::vector<std::string>> expected;
        // The compiler is expected in the folder of the dropped source: /games/src/scene.qrs gives
        // /games/src/QuorilCompile, and the source follows /s without a space. The dropped picture
        // starts nothing in either mode, so one entry is the most there can be.
        if (!shipped)
            expected.push_back({"/games/src/QuorilCompile", "/f", "/t", "/d", "/txt", "/s/games/src/scene.qrs"});
        EXPECT_EQ(m_processes.spawned, expected) << (shipped ? "a shipped game starts no dropped program" : "");
    }
}

TEST_F(Program, RestartCallStartsTheGameAgain)
{
    // The count is eternal: every game reset clears the globals.
    settings();
    // The initialisation sets the counter to 0 once for the whole run. The entry function then
    // counts 1 and 2, asks for a restart each time, and at 3 fails the comparison and ends the
    // program. If a restart ran the initialisation again, the counter would not get past 1.
    object("start", R"(.entry main
.function $init@GLOBAL
    push.i 0
    put.i #starts@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.s "game begins"
    sys.drop 0xF3679C34 1
    load.i #starts@GLOBAL++
    pop
    load.i #starts@GLOBAL
    push.i 3
    lt.i
    jf done
    sys.drop 0x3704C919 0
    ret
done:
    sys.drop 0x8D8FB32E 0
    ret
)");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "game begins"), 3u);
}

TEST_F(Program, PagesMadeByTheGlobalInitialisationAreKept)
{
    // A kept page survives a release without force; a page made later does
    // not. The first handle is eternal: the game reset clears the globals.
    settings();
    object("start", R"(.entry main
.function $init@GLOBAL
    push.i 8
    push.i 8
    sys 0x83D81F59 2
    put.i #a@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.i 8
    push.i 8
    sys 0x83D81F59 2
    put.i @b@GLOBAL
    load.i #a@GLOBAL
    sys.drop 0xC50DFD06 1
    load.i @b@GLOBAL
    sys.drop 0xC50DFD06 1
    load.i #a@GLOBAL
    sys 0x8D84B83F 1
    jf agone
    push.s "init page kept"
    sys.drop 0xF3679C34 1
agone:
    load.i @b@GLOBAL
    sys 0x8D84B83F 1
    jf bgone
    push.s "main page kept"
    sys.drop 0xF3679C34 1
bgone:
    sys.drop 0x8D8FB32E 0
    ret
)");
    EXPECT_EQ(run(), 0);
    // Both pages are made, released and queried by the same calls with the same sizes. What
    // differs is the function that made them, so the different outcome must come from there.
    EXPECT_EQ(count(log(), "init page kept"), 1u);
    EXPECT_EQ(count(log(), "main page kept"), 0u);
}

TEST_F(Program, ReturnToTitleAsksAndRestartsAtTheStartObject)
{
    settings();
    object("start", R"(.entry main
.function $init@GLOBAL
    push.i 0
    put.i @starts@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.s "title"
    sys.drop 0xF3679C34 1
    load.i @starts@GLOBAL++
    pop
    load.i @starts@GLOBAL
    push.i 2
    lt.i
    jf done
    sys 0x008ACBC0 0
    pop
    push.s "not reached"
    sys.drop 0xF3679C34 1
    ret
done:
    sys.drop 0x8D8FB32E 0
    ret
)");
    // The command arrives while the script sits in its wait for input.
    events("100 command 40017\n");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("タイトルに戻ります。よろしいですか？"));
    EXPECT_EQ(count(log(), "title"), 2u);
    // This text follows the wait, so its absence shows that the return to the title abandoned the
    // waiting script instead of answering its wait.
    EXPECT_EQ(count(log(), "not reached"), 0u);
}

TEST_F(Program, ReplayedInputReachesTheWaitingScript)
{
    settings();
    object("start", kWaitForInput);
    // The Return key is expected to give the script the same answer as the left button, so the
    // first two cases log the same word. The right button takes the other branch.
    struct Case {
        const char* events;
        const char* logged;
    } const cases[] = {
        {"200 button down left 10 10\n230 button up left 10 10\n", "left"},
        {"200 key down Return\n230 key up Return\n", "left"},
        {"200 button down right 10 10\n", "other"},
    };
    for (const Case& c : cases) {
        // Runs append to the same log, so it is removed to make the count below belong to a single
        // case.
        std::filesystem::remove(m_dir / "debugout.log");
        events(c.events);
        EXPECT_EQ(run(), 0) << c.events;
        // The word counts at the start of a line or between two spaces, and the two searches
        // together must find it once. The log itself is added to the failure message.
        EXPECT_EQ(count(log(), std::string("\n") + c.logged) + count(log(), std::string(" ") + c.logged + " "), 1u)
            << c.events << log();
    }
}

TEST_F(Program, ClosingAsksOnceAndNoKeepsTheGameRunning)
{
    settings();
    object("start", kWaitForInput);
    // The first close is answered No, the second Yes.
    int asked = 0;
    // The counter is raised before it is compared: the first question makes it 1 and gets No, the
    // second makes it 2 and gets Yes. Boxes with any other text are answered Ok and not counted.
    m_dialogs.setResponder([&](const platform::ShownBox& box) {
        if (box.text == "終了してよろしいですか？")
            return ++asked == 1 ? platform::BoxAnswer::No : platform::BoxAnswer::Yes;
        return platform::BoxAnswer::Ok;
    });
    events("100 close\n200 close\n");
    std::string flagAfterNo;
    m_inspect = [&](shell::Program& p) {
        p.addExitStep("probe", [&] { flagAfterNo = stored("AbnormalTerminateFlg"); });
    };
    EXPECT_EQ(run(), 0);
    // A count of 2 proves that the game was still running at 200, because a game that had ended at
    // the first close could not have asked again.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(count(log(), "left") + count(log(), "other"), 0u) << "the game ended by closing";
    EXPECT_EQ(stored("AbnormalTerminateFlg"), "0");
}

TEST_F(Program, GuiExitDialogPostsRequest95ToTheScripts)
{
    settings("TITLEBAR Test|Game\nGUIEXITDLG 1\n");
    object("start", kWaitForInput);
    events("100 close\n");
    // With this setting the close does not end the game, and the script does nothing with the
    // request, so the time limit has to end the run.
    m_options.maxGameMs = 1000;
    bool posted = false;
    m_inspect = [&](shell::Program& p) {
        // The last handled code changes when a request is processed, so 95 here means that the
        // request was taken up and not merely left pending.
        p.addExitStep("probe", [&] { posted = p.requests().lastHandled() == 95; });
    };
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(shown("終了してよろしいですか？"));
    EXPECT_TRUE(posted);
}

// F2 asks for the save screen and Shift+F2 for a quick save only while
// saving is available, which this game, passing no save point, never makes
// it. The menu shows the quick keys beside its quick commands.
TEST_F(Program, FunctionKeysAndMenuCommandsPostTheirRequests)
{
    // A request of 0 means that nothing was handled during the run, which is what both F2 cases
    // without Alt expect. The number is the code last handled when the exit steps run.
    struct Case {
        const char* event;
        int request;
        bool ruv = false;
    } const cases[] = {
        {"key down F2", 0},
        {"key down F3", 1},
        {"key down F2 shift", 0},
        {"key down F3 shift", 5},
        {"key down F12", 98},
        {"command 40045", 6},
        {"command 40046", 5},
        {"command 40047", 97},
        {"command 40048", 96},
        {"command 40049", 94},
        {"command 40042", 98},
        {"key down F2 alt", 4},
        {"key down F3 alt", 2},
        {"command 40011", 4},
        // The RUV menu remaps the keys first, Shift goes along: F5 is its
        // load key, F9 its previous-choice key.
        {"key down F5", 1, true},
        {"key down F5 shift", 5, true},
        {"key down F9", 97, true},
    };
    object("start", kWaitForInput);
    for (const Case& c : cases) {
        // The settings are written anew for every case, so the RUV menu of one case cannot leak
        // into another.
        settings(c.ruv ? "TITLEBAR Test|Game\nRUVMENU 1\n" : "TITLEBAR Test|Game\n");
        events(std::string("100 ") + c.event + "\n");
        // The event comes at 100 and the script does not end by itself on these events, so the
        // limit leaves time to handle the request and then closes the run.
        m_options.maxGameMs = 500;
        int last = 0;
        m_inspect = [&](shell::Program& p) { p.addExitStep("probe", [&] { last = p.requests().lastHandled(); }); };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(last, c.request) << c.event << (c.ruv ? " (RUV)" : "");
    }
    // The window still holds the menu of the last run, which is a case with the RUV menu on. The
    // key text after the tab is thus checked for that menu.
    const platform::MenuItem* quickSave = shell::findMenuItem(m_window.menu(), shell::Cmd::kQuickSave);
    const platform::MenuItem* quickLoad = shell::findMenuItem(m_window.menu(), shell::Cmd::kQuickLoad);
    ASSERT_TRUE(quickSave && quickLoad);
    EXPECT_EQ(quickSave->text, "Qセーブ(&S)\tShift+F2");
    EXPECT_EQ(quickLoad->text, "Qロード(&L)\tShift+F3");
}

TEST_F(Program, SkipKeysAndCommandsSetTheSkipModes)
{
    settings();
    object("start", kWaitForInput);
    // The key and the command of a mode must have the same effect: F6 and 40014 switch on the
    // automatic mode, F8 and 40008 the forced skip. The other modes are expected off, so a case
    // also fails when one key sets two.
    struct Case {
        const char* event;
        bool force, read, automatic;
    } const cases[] = {{"key down F6", false, false, true}, {"key down F8", true, false, false},
        {"command 40014", false, false, true}, {"command 40008", true, false, false}};
    for (const Case& c : cases) {
        events(std::string("100 ") + c.event + "\n");
        m_options.maxGameMs = 300;
        runtime::SkipModes modes;
        m_inspect = [&](shell::Program& p) {
            // The modes live in the scheduler, which goes away with the program, so they are
            // copied out while the exit steps run.
            p.addExitStep("probe", [&] { modes = p.runtime().scheduler().modes(); });
        };
        run();
        EXPECT_EQ(modes.forceSkip, c.force) << c.event;
        EXPECT_EQ(modes.readSkip, c.read) << c.event;
        EXPECT_EQ(modes.autoMode, c.automatic) << c.event;
    }
}

TEST_F(Program, LimitsEndTheRunThroughTheExitSequence)
{
    settings();
    object("start", kWaitForInput);
    m_options.maxGameMs = 2000;
    int32_t endedAt = 0;
    m_inspect = [&](shell::Program& p) {
        p.addExitStep("probe", [&] { endedAt = p.runtime().scheduler().cycleGameTime(); });
    };
    EXPECT_EQ(run(), 0);
    // The run may end a little after the limit but not before it. The 100 ms above it leave room
    // for the cycle in which the limit is noticed.
    EXPECT_GE(endedAt, 2000);
    EXPECT_LT(endedAt, 2100);
    EXPECT_EQ(stored("AbnormalTerminateFlg"), "0");
}

// An entry function that returns at once starts the game again and again;
// the clock still moves and the run limits still end the run (it used to
// start again for ever without hearing the window).
TEST_F(Program, AGameWhoseEntryReturnsAtOnceStillEndsAtTheLimit)
{
    settings();
    object("start", R"(.entry main
.function $init@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.s "game begins"
    sys.drop 0xF3679C34 1
    ret
)");
    m_options.maxGameMs = 300;
    int32_t endedAt = 0;
    m_inspect = [&](shell::Program& p) {
        p.addExitStep("probe", [&] { endedAt = p.runtime().scheduler().cycleGameTime(); });
    };
    EXPECT_EQ(run(), 0);
    EXPECT_GE(endedAt, 300);
    // More than one start shows that the game really went round before the limit ended it, and did
    // not simply stop at the first return.
    EXPECT_GT(count(log(), "game begins"), 1u);
    EXPECT_EQ(stored("AbnormalTerminateFlg"), "0");
}

TEST_F(Program, TheTextSpeedCallAnswersThePagesOwnSpeedFirst)
{
    // The user's speed, then the speed a message set for its page ("s"),
    // then the user's again after the page wait.
    settings();
    // The speed is set to 640 for the user and to 7 for the page. The first query must give 7 and
    // the second, after the page wait, 640 again. Either mismatch jumps past the log line, and the
    // good path falls through to the same label, so both ways end the program.
    object("start", R"(.entry main
.function $init@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.i 640
    sys.drop 0x6501CC30 1
    push.i 7
    msgctl "s"
    sys 0xE5C70196 0
    put.i @onPage@GLOBAL
    msgctl "p"
    sys 0xE5C70196 0
    put.i @after@GLOBAL
    load.i @onPage@GLOBAL
    push.i 7
    eq.i
    jf wrong
    load.i @after@GLOBAL
    push.i 640
    eq.i
    jf wrong
    push.s "speeds as expected"
    sys.drop 0xF3679C34 1
wrong:
    sys.drop 0x8D8FB32E 0
    ret
)");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "speeds as expected"), 1u) << log();
}

TEST_F(Program, SelfVoicingIsOfferedWhileASpeechServiceAnswersAndRemembered)
{
    // A speech service that answers or not.
    struct Speech final : platform::SpeechOutput {
        bool answers = true;
        bool available() override { return answers; }
    } speech;
    settings();
    object("start", kWaitForInput);
    m_options.maxGameMs = 500;
    bool offered = false, checked = false;
    // One probe serves all the runs of this test. It hands over the speech object by address
    // before the run gets going, and since that object belongs to the test, a later change of its
    // answer is seen by the next run.
    auto probe = [&](shell::Program& p) {
        p.engine().text().selfVoicing().speech().set(&speech);
        p.addExitStep("probe", [&] {
            const platform::MenuItem* item = shell::findMenuItem(m_window.menu(), shell::Cmd::kSelfVoicing);
            offered = item != nullptr;
            // With the item absent this is false as well, so the tests look at whether the item
            // was offered separately.
            checked = item && item->checked;
        });
    };
    m_inspect = probe;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(offered);
    EXPECT_FALSE(checked) << "off by default";
    // An empty text means that nothing has been stored yet, which differs from the "0" stored once
    // the user switches it off.
    EXPECT_EQ(stored("SelfVoicing"), "");

    // The option switches it on, and the next run keeps it.
    m_options.selfVoicing = true;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(stored("SelfVoicing"), "1");
    // With the option cleared, the value stored by the run before is all that can keep the item
    // checked.
    m_options.selfVoicing = false;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);

    // The menu command switches it off again.
    events("100 command 40090\n");
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(checked);
    EXPECT_EQ(stored("SelfVoicing"), "0");

    // Without a speech service the item is not there.
    speech.answers = false;
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(offered);
}

TEST_F(Program, StartUpBuildsTheNamedGlyphCacheAndShowsHowFarItIs)
{
    settings("TITLEBAR Test|Game\nFC_NAME IPAGothic\nFC_HEIGHT 16\nFC_WIDTH 8\n");
    object("start", kWaitForInput);
    m_options.maxGameMs = 100;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The file name carries the font name and a size padded to three digits, 032x064 for the
    // FC_WIDTH of 8 and the FC_HEIGHT of 16 set above.
    EXPECT_TRUE(std::filesystem::exists(m_dir / "savedata" / "fc_IPAGothic_032x064.fcd"));
    // The count is searched for in its final state, both numbers equal, so a build that stopped
    // halfway would not pass. The captured text is added to the message because capturing kept it
    // off the terminal.
    EXPECT_NE(err.find("building the glyph cache: 2222/2222 characters"), std::string::npos) << err;
    // Built once: the next start finds the file.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("glyph cache"), std::string::npos);
}

// Each request code raises its script event (94 with the WideMode value),
// hands 2, 4, 5 and 6 to the saves, and does nothing else for the others.
TEST(SystemRequests, EachCodeRaisesItsEventOrAction)
{
    // Codes 7 and 100 have neither event nor action, yet they must still be returned by the
    // processing and remembered as handled.
    struct Case {
        int code;
        uint32_t event; // 0: none
        int action;     // the code given to the saves, 0: none
    } const cases[] = {{1, 0xAAF02220, 0}, {2, 0, 2}, {3, 0x7CE76169, 0}, {4, 0, 4}, {5, 0, 5}, {6, 0, 6},
        {7, 0, 0}, {91, 0x5399D3AF, 0}, {92, 0x57B19BF8, 0}, {93, 0xAD050BFF, 0}, {94, 0xEDF9F4F1, 0},
        {95, 0x4A6BF175, 0}, {96, 0x5CF65741, 0}, {97, 0x2BF167D7, 0}, {98, 0xCA908215, 0}, {99, 0x24B05F59, 0},
        {100, 0, 0}};
    for (const Case& c : cases) {
        shell::SystemRequests r;
        uint32_t raised = 0;
        // A count of -1 cannot come from a raised event, so it tells "not raised" apart from
        // "raised without arguments".
        int argc = -1;
        int32_t arg = 0;
        int action = 0;
        shell::SystemRequests::Actions actions;
        actions.raise = [&](uint32_t event, int n, int32_t a) {
            raised = event;
            argc = n;
            arg = a;
        };
        // The value is supplied for every code, but code 94 alone may pass it on: the checks below
        // want one argument there and none for the other events.
        actions.wideMode = [] { return 1; };
        actions.saveLoad = [&](int code) { action = code; };
        r.post(c.code);
        EXPECT_EQ(r.process(actions), c.code);
        EXPECT_EQ(raised, c.event) << c.code;
        EXPECT_EQ(action, c.action) << c.code;
        EXPECT_EQ(r.lastHandled(), c.code);
        if (c.code == 94) {
            EXPECT_TRUE(argc == 1 && arg == 1) << "WideMode is the argument";
        } else if (c.event != 0) {
            EXPECT_EQ(argc, 0) << c.code;
        }
    }
}

TEST(SystemRequests, LockMenuModeAndArrivals)
{
    shell::SystemRequests r;
    r.setLock(true);
    r.post(3);
    EXPECT_EQ(r.pending(), 0) << "dropped under the lock";
    // These four codes pass the lock. Each is posted while the one before is still pending, so the
    // loop also shows that there is one place for a request and that the latest takes it.
    for (int always : {92, 93, 94, 95}) {
        r.post(always);
        EXPECT_EQ(r.pending(), always);
    }
    r.setLock(false);
    // Replaces the 95 still pending from the loop, which is why the processing below returns 1.
    r.post(1);
    int raised = 0;
    shell::SystemRequests::Actions actions;
    actions.raise = [&](uint32_t event, int, int32_t) { raised = static_cast<int>(event == 0xAAF02220); };
    EXPECT_EQ(r.process(actions), 1);
    EXPECT_EQ(raised, 1);
    r.enterMenuMode();
    // Menu mode remembers the request handled last before it was entered, here 1, and refuses that
    // same code until it is left.
    EXPECT_EQ(r.menuModeRequest(), 1);
    EXPECT_FALSE(r.mayPost(1)) << "the request that opened menu mode is refused";
    EXPECT_TRUE(r.mayPost(3));
    // Entering menu mode leaves one arrival to be taken. Taking it clears it, so the second call
    // gets false.
    EXPECT_TRUE(r.takeArrival());
    EXPECT_FALSE(r.takeArrival());
    r.post(3);
    EXPECT_EQ(r.process(actions), 0) << "nothing is processed in menu mode";
    r.leaveMenuMode();
    r.enterMenuMode();
    // No request was processed between the two entries, so there is none to name, and 9999 stands
    // in place of the 1 reported the first time.
    EXPECT_EQ(r.menuModeRequest(), 9999);
}

} // namespace
