// Saves and loads through the whole program headless: round trips of every
// variable class, arrays, frames and stack, slots, quick and named saves,
// the requests, what outlives saves across runs, and damaged files.
#include "persist/save_format.h"
#include "save_fixture.h"
#include "shell/menu_layout.h"

using namespace quoril;
using namespace quoril::testing;

namespace {

const char* kHeader = R"(
syscall string int_to_text(int _n) = 0x6F769889
)";

// The main thread saves deep inside three calls, changes everything, loads
// the save and reports what it finds; the eternal phase tells the runs apart.
const std::string kRoundTrip = std::string(kHeader) + R"(
int #phase
int #tried
int @count
float @ratio
string @name
int[] @arr
int[] @alias
string[] @words
int %mine

function $init() {
}

entry function $main() {
    // A game folder that comes with a save loads it first.
    if #tried == 0 {
        #tried = 1
        if load_slot(1) == 0 {
            return
        }
    }
    permit_save()
    permit_snapshot()
    @count = 7
    @ratio = 1.5
    @name = "hero"
    @arr = new int[3]
    @arr[0] = 11
    @alias = @arr
    @words = new string[2]
    @words[1] = "two"
    %mine = 42
    int _r = $deep(3)
    debug_log("result " + int_to_text(_r))
    end_program()
}

function int $deep(int _n) {
    int _local = _n * 10 + 1
    string _text = "local" + int_to_text(_n)
    if _n > 0 {
        return $deep(_n - 1) + _local
    }
    save_point("chapter one")
    if #phase == 0 {
        #phase = 1
        save_slot(1)
        @count = 999
        @ratio = 0.0
        @arr[0] = 0
        @name = "changed"
        @words[1] = "gone"
        %mine = 0
        load_slot(1)
        return -1000
    }
    debug_log("count " + int_to_text(@count) + " ratio " + int_to_text(int(@ratio * 2)) + " name " + @name + " arr " + int_to_text(@arr[0]) + " words " + @words[1] + " mine " + int_to_text(%mine) + " " + _text)
    @alias[2] = 5
    debug_log("shared " + int_to_text(@arr[2]))
    return _local
}
)";

TEST_F(Saves, RoundTripRestoresVariablesArraysFramesAndStack)
{
    settings();
    compiledObject("start", kRoundTrip);
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "count 7 ratio 3 name hero arr 11 words two mine 42 local0"), 1u) << text;
    EXPECT_EQ(count(text, "shared 5"), 1u) << "two globals that shared an array share it again\n" << text;
    // 31 + 21 + 11 + 1: every frame's locals and the returns through them.
    EXPECT_EQ(count(text, "result 64"), 1u) << text;
    EXPECT_TRUE(exists("savedata/quoril_0001.sav"));
    EXPECT_TRUE(exists("savedata/quoril_system.qss")) << "the system file goes with every save";
}

// The game folder kept in tests/persist/data/kept_game was saved by an early
// build; its save loads and the game goes on from it in every later build.
TEST_F(Saves, SaveOfAnEarlierBuildLoadsAndPlaysOn)
{
    settings();
    std::filesystem::path kept = std::filesystem::path(QUORIL_SOURCE_DIR) / "tests/persist/data/kept_game";
    std::filesystem::create_directories(m_dir / "scenario");
    std::filesystem::create_directories(m_dir / "savedata");
    std::filesystem::copy_file(kept / "scenario/start.qro", m_dir / "scenario/start.qro");
    std::filesystem::copy_file(kept / "savedata/quoril_0001.sav", m_dir / "savedata/quoril_0001.sav");
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "count 7 ratio 3 name hero arr 11 words two mine 42 local0"), 1u) << text;
    EXPECT_EQ(count(text, "result 64"), 1u) << text;
}

// Quick save and quick load through their menu commands and their keys
// (Shift+F2, Shift+F3): the quick save writes the snapshot of the save
// point, not the state of the moment; the quick load asks first and
// resumes there.
TEST_F(Saves, QuickSaveAndQuickLoadFromTheMenuAndTheKeys)
{
    struct Case {
        const char* save;
        const char* load;
    } const cases[] = {
        {"command 40045", "command 40046"},
        {"key down F2 shift", "key down F3 shift"},
    };
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #pass
int @v
function $init() {
}
entry function $main() {
    permit_save()
    permit_snapshot()
    @v = 1
    save_point("quick")
    #pass += 1
    debug_log("pass " + int_to_text(#pass) + " v " + int_to_text(@v))
    if #pass >= 2 {
        end_program()
    }
    wait_input()
    @v = 2
    save_point()
    debug_log("after click v " + int_to_text(@v))
    wait_input()
    debug_log("not loaded")
    end_program()
}
)");
    for (const Case& c : cases) {
        // Each case a first start: no saves, no eternal pass, no QuickNum.
        std::filesystem::remove_all(m_dir / "savedata");
        std::filesystem::remove_all(m_dir / "home" / "config");
        std::filesystem::remove(m_dir / "debugout.log");
        m_dialogs.clearShown();
        events(std::string("200 ") + c.save + "\n300 button down left 10 10\n330 button up left 10 10\n500 " + c.load +
            "\n");
        bool savingOffered = false;
        m_inspect = [&](shell::Program& p) {
            p.addExitStep("probe", [&] { savingOffered = p.engine().saves().savingAvailable(); });
        };
        EXPECT_EQ(run(), 0);
        std::string text = log();
        EXPECT_EQ(count(text, "pass 1 v 1"), 1u) << c.save << "\n" << text;
        EXPECT_EQ(count(text, "after click v 2"), 1u) << c.save << "\n" << text;
        EXPECT_EQ(count(text, "pass 2 v 1"), 1u) << "the quick save holds the first save point: " << c.save << "\n"
                                                 << text;
        EXPECT_EQ(count(text, "not loaded"), 0u) << c.load << "\n" << text;
        EXPECT_TRUE(shown("クイックセーブしました")) << c.save;
        EXPECT_TRUE(shown("クイックロードします。よろしいですか？")) << c.load;
        EXPECT_TRUE(exists("savedata/quoril_quick1.sav")) << c.save;
        EXPECT_EQ(stored("QuickNum"), "1") << c.save;
        EXPECT_TRUE(savingOffered) << "a completed load permits saving, the save point ran again";
    }
}

TEST_F(Saves, QuickLoadWithoutAQuickSaveOrOfAForeignFileSaysSo)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
function $init() {
}
entry function $main() {
    wait(400)
    debug_log("played on")
    end_program()
}
)");
    events("100 command 40046\n");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("クイックセーブされていません"));
    writeBytes("savedata/quoril_quick0.sav", std::vector<uint8_t>(64, 'x'));
    m_dialogs.clearShown();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("ロードに失敗しました"));
    EXPECT_EQ(count(log(), "played on"), 2u);
}

// The last slot is skipped by the first save after a load request and
// written by the next; slots -5 and 10001 are both the last save.
TEST_F(Saves, LastSlotAfterALoadAndTheSlotsThatNameIt)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #phase
function $init() {
}
entry function $main() {
    permit_save()
    permit_snapshot()
    save_point("at the start")
    if #phase == 0 {
        #phase = 1
        save_slot(5)
        load_slot(5)
        return
    }
    save_slot(10001)
    debug_log("after the load: [" + save_title(-1) + "]")
    save_slot(-5)
    debug_log("second save: [" + save_title(10001) + "]")
    save_slot(12)
    debug_log("numbered: [" + save_title(12) + "] missing: [" + save_title(13) + "] " + int_to_text(load_slot(13)))
    end_program()
}
)");
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "after the load: []"), 1u) << text;
    EXPECT_EQ(count(text, "second save: [at the start]"), 1u) << text;
    EXPECT_EQ(count(text, "numbered: [at the start] missing: [] -1"), 1u) << text;
    EXPECT_TRUE(exists("savedata/quoril_last.sav"));
}

// A save whose counts do not fit its bytes is refused whole when the run
// loop performs the load: the debug log says why and a new game starts.
TEST_F(Saves, DamagedSaveLoadedBySlotIsReportedAndTheGameStartsAfresh)
{
    settings();
    compiledObject("start", kRoundTrip);
    std::vector<uint8_t> bytes =
        fileBytes(std::filesystem::path(QUORIL_SOURCE_DIR) / "tests/persist/data/kept_game/savedata/quoril_0001.sav");
    ASSERT_GT(bytes.size(), persist::kSaveHeaderSize);
    bytes.resize(bytes.size() - 40);
    writeBytes("savedata/quoril_0001.sav", bytes);
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "load: "), 1u) << text;
    EXPECT_EQ(count(text, "shorter than its counts say"), 1u) << text;
    // The fresh game played through: saved, loaded its own save and ended.
    EXPECT_EQ(count(text, "result 64"), 1u) << text;
}

// Eternal variables and seen names outlive the game and the process: the
// second run finds what the first one left.
TEST_F(Saves, EternalVariablesAndSeenNamesAcrossTwoRuns)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #starts
function $init() {
}
entry function $main() {
    #starts += 1
    debug_log("start " + int_to_text(#starts) + " seen " + int_to_text(is_name_seen("EV01")))
    mark_name_seen("ev01.png")
    end_program()
}
)");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "start 1 seen 0"), 1u) << text;
    EXPECT_EQ(count(text, "start 2 seen 1"), 1u) << text;
}

// The menu offers saving only once a snapshot exists and saves are
// permitted, and not under the system-menu lock; the quick-save key
// (Shift+F2) writes a quick save exactly when the menu offers one.
TEST_F(Saves, MenuGreysTheSaveCommandsAndTheQuickSaveKeyUntilSavingIsAvailable)
{
    struct Case {
        const char* steps;
        bool offered;
    } const cases[] = {
        {"permit_save()\n permit_snapshot()", false},
        {"save_point()", false},
        {"permit_save()\n permit_snapshot()\n save_point()", true},
        {"permit_save()\n permit_snapshot()\n save_point()\n lock_menu()", false},
        {"permit_save()\n permit_snapshot()\n save_point()\n lock_menu()\n unlock_menu()", true},
        {"permit_save()\n permit_snapshot()\n save_point()\n forbid_save()", false},
        {"permit_save()\n save_point()", false},
    };
    settings();
    for (const Case& c : cases) {
        compiledObject("start",
            std::string(kHeader) + R"(
syscall int lock_menu() = 0x60085FA4
syscall int unlock_menu() = 0x44BC7555
function $init() {
}
entry function $main() {
    )" + c.steps +
                R"(
    wait(300)
    end_program()
}
)");
        std::filesystem::remove_all(m_dir / "savedata");
        events("100 key down F2 shift\n150 key up F2\n");
        std::vector<bool> enabled;
        m_inspect = [&](shell::Program& p) {
            p.addExitStep("probe", [&] {
                for (int id : {shell::Cmd::kSave, shell::Cmd::kSaveAs, shell::Cmd::kQuickSave})
                    enabled.push_back(menuEnabled(id));
            });
        };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(enabled, std::vector<bool>(3, c.offered)) << c.steps;
        bool quickSaved = false;
        for (int k = 0; k < 8; ++k)
            quickSaved = quickSaved || exists("savedata/quoril_quick" + std::to_string(k) + ".sav");
        EXPECT_EQ(quickSaved, c.offered) << c.steps;
    }
}

// Saves and loads under a file name go through the platform's file
// dialogs: the save proposes the title (cut at its first "㊥", with the
// characters a file name cannot hold made full-width) and the date; the
// load of the chosen file resumes at its save point.
TEST_F(Saves, NamedSaveAndLoadThroughTheFileDialogs)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #phase
function $init() {
}
entry function $main() {
    permit_save()
    permit_snapshot()
    save_point("a/b:c㊥hidden")
    if #phase == 0 {
        #phase = 1
        debug_log("named save " + int_to_text(named_save()))
        named_load()
        return
    }
    debug_log("resumed after the named load")
    end_program()
}
)");
    std::string chosen = (m_dir / "mine.sav").string();
    m_dialogs.setSaveFileAnswer(chosen);
    m_dialogs.setOpenFileAnswer(chosen);
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "named save 0"), 1u) << text;
    EXPECT_EQ(count(text, "resumed after the named load"), 1u) << text;
    EXPECT_TRUE(exists("mine.sav"));
    // The load's dialog opened where the save's file was chosen.
    EXPECT_EQ(m_dialogs.lastDialogFolder(), m_dir.string());
}

TEST_F(Saves, ProposedNameOfANamedSave)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
function $init() {
}
entry function $main() {
    permit_save()
    permit_snapshot()
    save_point("a/b:c*d㊥hidden")
    debug_log("named save " + int_to_text(named_save()))
    end_program()
}
)");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "named save -1"), 1u) << "the dialog was cancelled";
    std::string proposed = m_dialogs.lastProposedName();
    EXPECT_EQ(proposed.rfind("a／b：c＊d（", 0), 0u) << proposed;
    EXPECT_NE(proposed.find("分）.sav"), std::string::npos) << proposed;
    EXPECT_EQ(proposed.find("hidden"), std::string::npos) << proposed;
    EXPECT_EQ(m_dialogs.lastDialogFolder(), (m_dir / "savedata").string());
}

} // namespace

// The first run shows two messages and waits out each; their read marks
// are written at exit. The second run turns read skipping on: the waits
// after the two read messages end at once, and the third, never shown,
// stops the skipping.
TEST_F(Saves, ReadMarksOfTheFirstRunMakeTheSecondSkipReadText)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #runs
function $init() {
}
entry function $main() {
    #runs += 1
    if #runs == 2 {
        skip_read()
    }
    "The first message.{p}"
    wait(5000)
    debug_log("run " + int_to_text(#runs) + " past one at " + int_to_text(game_time()))
    "The second message.{p}"
    wait(5000)
    debug_log("run " + int_to_text(#runs) + " past two at " + int_to_text(game_time()))
    if #runs == 1 {
        end_program()
    }
    "The third message, never read.{p}"
    wait(5000)
    debug_log("run " + int_to_text(#runs) + " past three")
    end_program()
}
)");
    EXPECT_EQ(run(), 0);
    std::string first = log();
    EXPECT_EQ(count(first, "run 1 past two"), 1u) << first;
    EXPECT_TRUE(exists("savedata/quoril_readmark.qss"));

    // Two seconds of game time: only skipping passes the five-second waits.
    m_options.maxGameMs = 2000;
    run();
    std::string text = log();
    EXPECT_EQ(count(text, "run 2 past one"), 1u) << text;
    EXPECT_EQ(count(text, "run 2 past two"), 1u) << text;
    EXPECT_EQ(count(text, "run 2 past three"), 0u) << "read skipping stops at unread text\n" << text;
}

// A game folder that cannot be written keeps its saves, the system file and
// the read marks in the user's data folder named after the game's registry
// sections; the log says so once a run, and the next run finds them there.
TEST_F(Saves, ReadOnlyGameFolderSavesIntoTheUserDataFolder)
{
    settings("TITLEBAR Test|Game\nREG_GLOBAL Maker\nREG_LOCAL ../My.Game\n");
    compiledObject("start", std::string(kHeader) + R"(
int #starts
function $init() {
}
entry function $main() {
    #starts += 1
    debug_log("start " + int_to_text(#starts))
    permit_save()
    permit_snapshot()
    save_point("here")
    "A message.{p}"
    save_slot(1)
    save_slot(2)
    end_program()
}
)");
    m_gameFolderReadOnly = true;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run(), 0);
    const std::filesystem::path fallback = m_dir / "home/data/quoril/Maker/___My_Game/savedata";
    std::string text = log();
    EXPECT_EQ(count(text, "start 2"), 1u) << "the second run read the system file back\n" << text;
    EXPECT_EQ(
        count(text, "cannot be written: saves go to " + (m_dir / "home/data/quoril/Maker/___My_Game").string()), 2u)
        << text;
    for (const char* name : {"quoril_0001.sav", "quoril_0002.sav", "quoril_system.qss", "quoril_readmark.qss"})
        EXPECT_TRUE(std::filesystem::exists(fallback / name)) << name;
    EXPECT_FALSE(exists("savedata/quoril_0001.sav"));
}
