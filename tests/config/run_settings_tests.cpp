// The settings steps of start and exit: crash flags, window state, movie method, deletion at exit.
#include "config_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace quoril::config {
namespace {

// Follows the user store through an engine run, from the crash check at start to the exit. Start
// raises AbnormalTerminateFlg and resets WinStat on disk, so a run that dies leaves them that way;
// an orderly exit writes the final state and lowers the flag. Movie starts have a flag of their
// own, and when movieMethod finds it raised it chooses by separate rules. The tests seed the store
// file before start() and later read it through a fresh UserStore, so they see what the next run
// would.
struct AbnormalCase {
    const char* store;
    bool askUser;
    platform::BoxAnswer answer;
    bool boxShown;
    bool discard;
};

void PrintTo(const AbnormalCase& c, std::ostream* os)
{
    *os << test::label(c.store) << (c.askUser ? " ask " : " quiet ") << static_cast<int>(c.answer);
}

class config_AbnormalTermination : public testing::TestWithParam<AbnormalCase> {};

TEST_P(config_AbnormalTermination, AsksOnlyAfterACrashAndMarksTheRun)
{
    const AbnormalCase& c = GetParam();
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    fixture.writeStore(c.store);
    fixture.m_dialogs.setResponder([&](const platform::ShownBox&) { return c.answer; });

    // True means that the cache is to be discarded, which takes both a shown box and a Yes. In the
    // quiet row the answer is Yes too, but no box may ask for it.
    EXPECT_EQ(fixture.start().run().checkAbnormalTermination(c.askUser), c.discard);
    ASSERT_EQ(fixture.m_dialogs.shown().size(), c.boxShown ? 1u : 0u);
    if (c.boxShown) {
        const auto& box = fixture.m_dialogs.shown()[0];
        EXPECT_EQ(box.caption, "異常終了の検出");
        // rfind with position 0 can match only at the very start, so this tests a prefix.
        EXPECT_EQ(box.text.rfind("前回のプログラム実行時に異常終了が確認されました。\n", 0), 0u);
        EXPECT_NE(box.text.find("ＨＤＤキャッシュを破棄しますか？（推奨）\n"), std::string::npos);
        EXPECT_EQ(box.icon, platform::BoxIcon::Warning);
        EXPECT_EQ(box.buttons, platform::BoxButtons::YesNo);
    }
    // Whatever the store held and the user answered, the flag is now 1: this run counts as crashed
    // until its exit lowers it.
    EXPECT_EQ(fixture.storeOnDisk()->readText("AbnormalTerminateFlg", ""), "1");
}

// The crash flags are written without waiting for the disk: what a
// program hands the kernel outlives the program, so a crash of it (here a
// kill right after the write) still finds the flags in the file.
TEST(config_CrashFlags, OutliveAKillOfTheProgramRightAfterTheWrite)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    fixture.writeStore("WinStat=1\n");
    RunSettings& run = fixture.start().run();
    // The child gets its own copy of run but writes to the same folder on disk, so the parent can
    // read what it left.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL ends the child with no destructors and no stdio flush, so only what these two
        // calls already gave the kernel remains. It also keeps the child from returning into the
        // test runner.
        run.checkAbnormalTermination(false);
        run.readWindowStart(false);
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto disk = fixture.storeOnDisk();
    EXPECT_EQ(disk->readText("AbnormalTerminateFlg", ""), "1");
    EXPECT_EQ(disk->readInt("WinStat", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, config_AbnormalTermination,
    testing::Values(AbnormalCase {"", true, platform::BoxAnswer::Yes, false, false},
        AbnormalCase {"AbnormalTerminateFlg=0\n", true, platform::BoxAnswer::Yes, false, false},
        AbnormalCase {"AbnormalTerminateFlg=1\n", true, platform::BoxAnswer::Yes, true, true},
        AbnormalCase {"AbnormalTerminateFlg=1\n", true, platform::BoxAnswer::No, true, false},
        AbnormalCase {"AbnormalTerminateFlg=1\n", false, platform::BoxAnswer::Yes, false, false}));

TEST(config_WindowStart, ReadsClampsAndClearsTheWindowState)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    fixture.writeStore("NANIDO=9\nGameSpeed=-3\nWinStat=1\nTOPMOST=1\nFullScFreq=60\nFullScBits=32\n"
                       "SaveScreenpos=0\nLogNoVoice=0\nEditor=vi %s\n");
    // NANIDO 9 is cut to 4 and GameSpeed -3 is raised to 0. Names missing from the store take
    // defaults: -9999 for both window coordinates, 1 for logNoPicture and autoOpenErrorLine. The
    // returned windowState is still the stored 1, although the same call sets the entry on disk to
    // 0.
    WindowStart s = fixture.start().run().readWindowStart(false);
    EXPECT_EQ(s.difficulty, 4);
    EXPECT_EQ(s.gameSpeed, 0);
    EXPECT_EQ(s.windowState, 1);
    EXPECT_EQ(s.windowX, -9999);
    EXPECT_EQ(s.windowY, -9999);
    EXPECT_EQ(s.topMost, 1);
    EXPECT_EQ(s.fullScreenFrequency, 60);
    EXPECT_EQ(s.fullScreenBits, 32);
    EXPECT_EQ(s.restorePosition, 0);
    EXPECT_EQ(s.developer.logNoVoice, 0);
    EXPECT_EQ(s.developer.logNoPicture, 1);
    EXPECT_EQ(s.developer.autoOpenErrorLine, 1);
    EXPECT_EQ(s.developer.editor, "vi %s");
    // A crash from now on must not start in full screen again.
    EXPECT_EQ(fixture.storeOnDisk()->readInt("WinStat", -1), 0);
}

TEST(config_WindowStart, DeveloperOptionsAreOffInReleaseMode)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    fixture.writeStore("ReprotNoVoice=1\nLogNoPic=1\nWatchList=a\nEditor=vi\n");
    // The argument turns on release mode, where the stored developer entries have no effect: the
    // numbers come back as 0, the watch list empty and the editor as "none".
    WindowStart s = fixture.start().run().readWindowStart(true);
    EXPECT_EQ(s.developer.reportNoVoice, 0);
    EXPECT_EQ(s.developer.logNoPicture, 0);
    EXPECT_EQ(s.developer.watchList, "");
    EXPECT_EQ(s.developer.editor, "none");
}

struct MovieCase {
    const char* settings; // MOVIEMETHOD line
    const char* store;
    int method;
};

void PrintTo(const MovieCase& c, std::ostream* os) { *os << test::label(c.settings) << " " << test::label(c.store); }

class config_MovieMethod : public testing::TestWithParam<MovieCase> {};

TEST_P(config_MovieMethod, StepsBackAfterACrashAndClearsTheFlag)
{
    const MovieCase& c = GetParam();
    test::ConfigFixture fixture;
    fixture.writeSettingsFile(c.settings);
    fixture.writeStore(c.store);
    RunSettings& run = fixture.start().run();
    // This call has to come before the disk is read: it picks the method and also clears the crash
    // flag in the store.
    EXPECT_EQ(run.movieMethod(), c.method) << c.settings << " / " << c.store;
    auto disk = fixture.storeOnDisk();
    EXPECT_EQ(disk->readInt("AbnormalMovieTerminateFlg", 0), 0);
    // A row without a stored method may leave the entry absent; where it exists, it must match the
    // method just returned.
    if (disk->find("MoviePlayMethod")) {
        EXPECT_EQ(disk->readInt("MoviePlayMethod", -1), c.method);
    }
}

// A missing MOVIEMETHOD counts as on, hence 2 in the first row. Because the chosen method replaces
// the stored one, repeated crashes with MOVIEMETHOD on lead from 1 to 2 and then to 0.
INSTANTIATE_TEST_SUITE_P(Cases, config_MovieMethod,
    testing::Values(
        // No crash: the stored method, else 2 when MOVIEMETHOD is on, else 1.
        MovieCase {"", "", 2}, MovieCase {"MOVIEMETHOD 0\n", "", 1}, MovieCase {"", "MoviePlayMethod=1\n", 1},
        // Crash with MOVIEMETHOD on: 1 -> 2, 3 (not set) -> 1, anything else -> 0.
        MovieCase {"MOVIEMETHOD 1\n", "AbnormalMovieTerminateFlg=1\nMoviePlayMethod=2\n", 0},
        MovieCase {"MOVIEMETHOD 1\n", "AbnormalMovieTerminateFlg=1\nMoviePlayMethod=1\n", 2},
        MovieCase {"MOVIEMETHOD 1\n", "AbnormalMovieTerminateFlg=1\n", 1},
        MovieCase {"MOVIEMETHOD 1\n", "AbnormalMovieTerminateFlg=1\nMoviePlayMethod=0\n", 0},
        // Crash with MOVIEMETHOD 0: 2 -> 1, 3 -> 2, anything else -> 0.
        MovieCase {"MOVIEMETHOD 0\n", "AbnormalMovieTerminateFlg=1\nMoviePlayMethod=2\n", 1},
        MovieCase {"MOVIEMETHOD 0\n", "AbnormalMovieTerminateFlg=1\n", 2},
        MovieCase {"MOVIEMETHOD 0\n", "AbnormalMovieTerminateFlg=1\nMoviePlayMethod=1\n", 0}));

TEST(config_MovieMethod, AMovieStartBracketsItselfWithTheFlag)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    RunSettings& run = fixture.start().run();
    // A crash between begin and end leaves the flag at 1 on disk, and the next movieMethod call
    // acts on it. The read defaults, 0 here and 1 after the end, are the opposite of the expected
    // values, so a missing entry fails the test.
    run.beginMovieStart();
    EXPECT_EQ(fixture.storeOnDisk()->readInt("AbnormalMovieTerminateFlg", 0), 1);
    run.endMovieStart();
    EXPECT_EQ(fixture.storeOnDisk()->readInt("AbnormalMovieTerminateFlg", 1), 0);
    run.setMovieMethod(0);
    EXPECT_EQ(run.movieMethod(), 0);
}

TEST(config_RunEnd, ExitStoresTheStateAndKeepsTheMovieCopiesEmpty)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    fixture.writeStore("AbnormalTerminateFlg=1\nWinPosX=5\nOther=kept\n");
    RunSettings& run = fixture.start().run();
    run.recordMovieAssociation();
    ExitState state;
    state.windowState = 1;
    state.difficulty = 3;
    state.gameSpeed = 2;
    state.topMost = 1;
    state.fullScreenFrequency = 75;
    state.fullScreenBits = 16;
    state.fullScreen = true;
    state.windowX = 100;
    state.windowY = 200;
    run.storeExitState(state);
    run.finishExit();

    auto disk = fixture.storeOnDisk();
    EXPECT_EQ(disk->readInt("AbnormalTerminateFlg", -1), 0);
    EXPECT_EQ(disk->readInt("WinStat", -1), 1);
    EXPECT_EQ(disk->readInt("NANIDO", -1), 3);
    EXPECT_EQ(disk->readInt("GameSpeed", -1), 2);
    EXPECT_EQ(disk->readInt("TOPMOST", -1), 1);
    EXPECT_EQ(disk->readInt("FullScFreq", -1), 75);
    EXPECT_EQ(disk->readInt("FullScBits", -1), 16);
    EXPECT_EQ(disk->readInt("WinPosX", -1), 5); // full screen: the position is not stored
    // The default "?" separates an entry that is present but empty from one that is missing.
    EXPECT_EQ(disk->readText("mpg", "?"), "");
    EXPECT_EQ(disk->readText("mpeg", "?"), "");
    EXPECT_EQ(disk->readText("Other", ""), "kept");
    EXPECT_EQ(fixture.m_files.flushes().back(), true);
}

TEST(config_RunEnd, WindowPositionIsStoredOutsideFullScreen)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    RunSettings& run = fixture.start().run();
    // fullScreen keeps its default here, which has to be false for the position to be stored.
    // Negative coordinates are valid and must come back unclamped.
    ExitState state;
    state.windowX = -20;
    state.windowY = 40;
    run.storeExitState(state);
    auto disk = fixture.storeOnDisk();
    EXPECT_EQ(disk->readInt("WinPosX", 0), -20);
    EXPECT_EQ(disk->readInt("WinPosY", 0), 40);
}

TEST(config_RunEnd, ACancelledExitMarksTheRunAgain)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    RunSettings& run = fixture.start().run();
    ExitState state;
    state.windowState = 1;
    run.storeExitState(state);
    // The exit state carried windowState 1; going on with the run has to put WinStat back to 0 and
    // raise the flag, or a later crash would look like an orderly exit.
    run.resumeAfterCancelledExit();
    auto disk = fixture.storeOnDisk();
    EXPECT_EQ(disk->readInt("AbnormalTerminateFlg", 0), 1);
    EXPECT_EQ(disk->readInt("WinStat", -1), 0);
}

TEST(config_RunEnd, DeletionAtExitRemovesTheSectionOnlyWhenAsked)
{
    test::ConfigFixture kept;
    kept.writeSettingsFile("");
    kept.start().run().storeExitState({});
    // config() returns the Configuration made by start(); a second start() would replace it with a
    // new run.
    kept.config().run().finishExit();
    EXPECT_TRUE(test::exists(kept.m_files, kept.storePath()));

    test::ConfigFixture removed;
    removed.writeSettingsFile("DELETEREGISTORYATEXIST 1\n");
    removed.start().run().storeExitState({});
    removed.config().run().finishExit();
    EXPECT_FALSE(test::exists(removed.m_files, removed.storePath()));
    // The folder that held the store goes as well, not just the file.
    EXPECT_FALSE(test::exists(removed.m_files, removed.configRoot() + "/quoril/QUORIL_SYSTEM"));
}

} // namespace
} // namespace quoril::config
