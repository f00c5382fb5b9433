// Saves and loads through the whole program headless: round trips of every
// variable class, arrays, frames and stack, slots, quick and named saves,
// the requests, what outlives saves across runs, and damaged files.
#include "base/name_hash.h"
#include "persist/save_format.h"
#include "quoril-tone/tone_files.h"
#include "save_fixture.h"
#include "shell/menu_layout.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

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

// A quick load that cannot be made says why and changes nothing: the game
// that asked goes on where it was, not from a reset.
TEST_F(Saves, QuickLoadsThatCannotBeMadeSaySoAndTheGamePlaysOn)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
function $init() {
}
entry function $main() {
    debug_log("started")
    wait(400)
    debug_log("played on")
    end_program()
}
)");
    std::vector<uint8_t> damaged =
        fileBytes(std::filesystem::path(QUORIL_SOURCE_DIR) / "tests/persist/data/kept_game/savedata/quoril_0001.sav");
    ASSERT_GT(damaged.size(), persist::kSaveHeaderSize);
    damaged.resize(damaged.size() - 40);
    struct Case {
        const char* what;
        std::vector<uint8_t> file; // quick file 0; empty: none
        const char* message;
    } const cases[] = {
        {"no quick save", {}, "クイックセーブされていません"},
        {"a file of another format", std::vector<uint8_t>(64, 'x'), "ロードに失敗しました"},
        {"a quick save cut short", damaged, "ロードに失敗しました"},
    };
    events("100 command 40046\n");
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_dir / "savedata");
        std::filesystem::remove(m_dir / "debugout.log");
        if (!c.file.empty())
            writeBytes("savedata/quoril_quick0.sav", c.file);
        m_dialogs.clearShown();
        EXPECT_EQ(run(), 0) << c.what;
        EXPECT_TRUE(shown(c.message)) << c.what;
        std::string text = log();
        EXPECT_EQ(count(text, "started"), 1u) << c.what << "\n" << text;
        EXPECT_EQ(count(text, "played on"), 1u) << c.what << "\n" << text;
    }
    EXPECT_EQ(count(log(), "shorter than its counts say"), 1u) << "the damage is in the debug log";
}

// A quick save that cannot be written shows the write error, does not say
// it saved, and leaves QuickNum where it was, so the next quick load finds
// the quick save that exists.
TEST_F(Saves, QuickSaveThatCannotBeWrittenIsNotCountedAsSaved)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
function $init() {
}
entry function $main() {
    permit_save()
    permit_snapshot()
    save_point("quick")
    wait(400)
    end_program()
}
)");
    // The quick file the save would write is a folder: the rename fails.
    std::filesystem::create_directories(m_dir / "savedata/quoril_quick1.sav/in-the-way");
    events("200 command 40045\n");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("ファイルの書き込みでエラーが発生しました"));
    EXPECT_FALSE(shown("クイックセーブしました"));
    EXPECT_EQ(stored("QuickNum"), "");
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

// A damaged save is refused by load_slot before the game reset: the call
// answers -1, the debug log says why, and the game the player is in goes
// on with its variables; a started-again game would count a second run.
TEST_F(Saves, DamagedSaveLoadedBySlotIsRefusedAndTheGamePlaysOn)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #runs
int @kept
function $init() {
}
entry function $main() {
    #runs += 1
    if #runs > 1 {
        debug_log("started again")
        end_program()
        return
    }
    @kept = 5
    int _answer = load_slot(1)
    wait(1)
    debug_log("answer " + int_to_text(_answer) + " kept " + int_to_text(@kept))
    end_program()
}
)");
    std::vector<uint8_t> cut =
        fileBytes(std::filesystem::path(QUORIL_SOURCE_DIR) / "tests/persist/data/kept_game/savedata/quoril_0001.sav");
    ASSERT_GT(cut.size(), persist::kSaveHeaderSize);
    cut.resize(cut.size() - 40);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* why;
    } const cases[] = {
        {"a save cut short", cut, "shorter than its counts say"},
        {"a file of another format", std::vector<uint8_t>(64, 'x'), "load: "},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_dir / "savedata");
        std::filesystem::remove(m_dir / "debugout.log");
        writeBytes("savedata/quoril_0001.sav", c.file);
        EXPECT_EQ(run(), 0) << c.what;
        std::string text = log();
        EXPECT_EQ(count(text, "answer -1 kept 5"), 1u) << c.what << "\n" << text;
        EXPECT_EQ(count(text, "started again"), 0u) << c.what << "\n" << text;
        EXPECT_EQ(count(text, c.why), 1u) << c.what << "\n" << text;
        EXPECT_EQ(fileBytes("savedata/quoril_0001.sav"), c.file) << c.what << ": the refused file is left as it was";
    }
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

    // A system file that is there but cannot be read is left as it is: the
    // run that could not read it does not write its own in its place.
    std::vector<uint8_t> kept = fileBytes("savedata/quoril_system.qss");
    m_unreadableFiles = {"quoril_system.qss"};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "start 1 seen 0"), 2u) << "the run starts without what it cannot read";
    EXPECT_EQ(count(log(), "quoril_system.qss cannot be read; it is left as it is"), 1u) << log();
    EXPECT_EQ(fileBytes("savedata/quoril_system.qss"), kept);
    m_unreadableFiles.clear();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "start 3 seen 1"), 1u) << "what the player earned is there again\n" << log();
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

namespace {

// Names whose NameHash is that of an event the engine raises, so a script
// can register a handler for it: the start event, the load request (1) and
// the arrival of a request in menu mode.
constexpr char kStartEventName[] = "ev70_wqr6";
constexpr char kLoadRequestEventName[] = "ev298_jxgD";
constexpr char kArrivalEventName[] = "ev356_9q8h";

TEST(EventNames, HashAsTheEnginesEvents)
{
    EXPECT_EQ(base::nameHash(kStartEventName), 0x38579896u);
    EXPECT_EQ(base::nameHash(kLoadRequestEventName), 0xAAF02220u);
    EXPECT_EQ(base::nameHash(kArrivalEventName), 0x42629F01u);
}

void writeTone(const std::filesystem::path& file, double hz)
{
    tools::ToneSpec t;
    t.hz = hz;
    t.seconds = 4;
    std::vector<uint8_t> bytes = tools::pcmWav(tools::sineTone(t), 2, 44100);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// The music and the effect that played at the save point play again after
// the load, and the start event tells the loaded game that its message
// window was open.
TEST_F(Saves, LoadRestoresTheSoundAndTellsTheMessageWindowState)
{
    settings();
    writeTone(m_dir / "stream/bgm.wav", 441);
    writeTone(m_dir / "stream/se.wav", 2205);
    compiledObject("start",
        std::string(kHeader) + R"(
syscall string sound_name() = 0x5BF8F175
int #phase
function $init() {
    event_add(")" +
            kStartEventName + R"(", &$started)
}
function $started(int _loaded, string _empty, int _window) {
    debug_log("start loaded " + int_to_text(_loaded) + " window " + int_to_text(_window))
}
entry function $main() {
    permit_save()
    permit_snapshot()
    if #phase == 0 {
        music("bgm")
        sound("se", 1)
        "A message.{p}"
    }
    save_point("sound")
    if #phase == 0 {
        #phase = 1
        save_slot(1)
        music_stop()
        sound_stop()
        debug_log("stopped music " + int_to_text(music_stat()) + " sound [" + sound_name() + "]")
        load_slot(1)
        return
    }
    debug_log("loaded music " + int_to_text(music_stat()) + " sound [" + sound_name() + "]")
    end_program()
}
)");
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "start loaded 0 window 0"), 1u) << text;
    EXPECT_EQ(count(text, "stopped music 0 sound []"), 1u) << text;
    EXPECT_EQ(count(text, "start loaded 1 window 1"), 1u) << text;
    EXPECT_EQ(count(text, "loaded music 1 sound [se.wav]"), 1u) << text;
}

// The load command and F3 post request 1, which raises the game's load
// event; its handler opens menu mode, where F3 again is refused and F2
// arrives (the arrival event at the next cycle), and loads the save.
TEST_F(Saves, LoadFromTheMenuRequestThroughTheScriptsLoadScreen)
{
    settings();
    compiledObject("start",
        std::string(kHeader) + R"(
int #phase
int @arrivedAt
function $init() {
    event_add(")" +
            kLoadRequestEventName + R"(", &$loadScreen)
    event_add(")" +
            kArrivalEventName + R"(", &$arrived)
}
function $loadScreen() {
    enter_menu_mode()
    while @arrivedAt == 0 && game_time() < 3000 {
        wait(10)
    }
    debug_log("arrival at " + int_to_text(@arrivedAt / 100))
    leave_menu_mode()
    load_slot(1)
}
function $arrived() {
    @arrivedAt = game_time()
}
entry function $main() {
    permit_save()
    permit_snapshot()
    save_point("menu")
    if #phase == 1 {
        debug_log("loaded from the load screen")
        end_program()
    }
    #phase = 1
    save_slot(1)
    wait(5000)
    debug_log("not loaded")
    end_program()
}
)");
    for (const char* load : {"command 40010", "key down F3"}) {
        std::filesystem::remove_all(m_dir / "savedata");
        std::filesystem::remove(m_dir / "debugout.log");
        events(std::string("200 ") + load + "\n400 key down F3\n600 key down F2\n");
        EXPECT_EQ(run(), 0);
        std::string text = log();
        EXPECT_EQ(count(text, "arrival at 6"), 1u) << load << ": the second F3 was refused, F2 arrived\n" << text;
        EXPECT_EQ(count(text, "loaded from the load screen"), 1u) << load << "\n" << text;
        EXPECT_EQ(count(text, "not loaded"), 0u) << load << "\n" << text;
    }
}

// The reset before a load drops what belongs to the game that asked (its
// own event handlers, the skip mode, the always-read filter, menu mode) and
// keeps what outlives games (handlers of the global initialisation, eternal
// variables, seen names); the globals are the file's.
TEST_F(Saves, TheResetBeforeALoadDropsTheGamesStateAndKeepsWhatOutlivesIt)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #phase
int @global
string @heard
function $init() {
    event_add("kept", &$heardKept)
}
function $heardKept() {
    @heard += "kept "
}
function $heardOwn() {
    @heard += "own "
}
entry function $main() {
    permit_save()
    permit_snapshot()
    @global = 1
    save_point("reset")
    if #phase == 0 {
        #phase = 1
        save_slot(1)
        @global = 2
        event_add("own", &$heardOwn)
        mark_name_seen("cg01")
        skip_force()
        set_always_read_filter("START")
        enter_menu_mode()
        load_slot(1)
        return
    }
    event_raise("kept")
    event_raise("own")
    debug_log("global " + int_to_text(@global) + " heard " + @heard + "skipping " + int_to_text(is_skipping()) +
        " seen " + int_to_text(is_name_seen("cg01")) + " phase " + int_to_text(#phase))
    end_program()
}
)");
    int menuMode = -1;
    m_inspect = [&](shell::Program& p) { p.addExitStep("probe", [&] { menuMode = p.requests().menuModeRequest(); }); };
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "global 1 heard kept skipping 0 seen 1 phase 1"), 1u) << text;
    EXPECT_EQ(menuMode, 0);
}

// With LOADSAVEDISABLE the system file and the read marks are still read at
// start (they hold what the player earned), but nothing is written: no
// save, no system file, no read marks.
TEST_F(Saves, LoadSaveDisableReadsTheSystemFilesAndWritesNothing)
{
    compiledObject("start", std::string(kHeader) + R"(
int #starts
function $init() {
}
entry function $main() {
    #starts += 1
    debug_log("start " + int_to_text(#starts) + " seen " + int_to_text(is_name_seen("ev01")) + " marks " +
        int_to_text(has_read_marks("start.qrs")))
    mark_name_seen("ev01")
    permit_save()
    permit_snapshot()
    "A message.{p}"
    save_point("here")
    save_slot(1)
    end_program()
}
)");
    settings();
    EXPECT_EQ(run(), 0);
    std::vector<uint8_t> system = fileBytes("savedata/quoril_system.qss");
    std::vector<uint8_t> marks = fileBytes("savedata/quoril_readmark.qss");
    ASSERT_FALSE(system.empty());
    ASSERT_FALSE(marks.empty());
    std::filesystem::remove("savedata/quoril_0001.sav");
    std::filesystem::remove(m_dir / "savedata/quoril_0001.sav");

    settings("TITLEBAR Test|Game\nLOADSAVEDISABLE 1\n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "start 2 seen 1 marks 1"), 1u) << log();
    EXPECT_EQ(fileBytes("savedata/quoril_system.qss"), system) << "the second start was not written";
    EXPECT_EQ(fileBytes("savedata/quoril_readmark.qss"), marks);
    EXPECT_FALSE(exists("savedata/quoril_0001.sav"));
}

// The calls on save files by slot: titles and write times, a copy and a
// retitle that keep the file's time, a copy from a missing file that leaves
// the target, a delete; the snapshot's title and the permissions' results.
TEST_F(Saves, FileCallsTitlesTimesCopyRetitleAndDelete)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #phase
function $init() {
}
entry function $main() {
    permit_save()
    permit_snapshot()
    if #phase == 0 {
        #phase = 1
        save_point()
        save_slot(1)
        save_point("zero")
        save_slot(2)
        save_point("first title")
        save_point()
        save_slot(3)
        debug_log("untitled [" + save_title(1) + "] titled [" + save_title(3) + "] [" + snapshot_title() + "]")
        end_program()
    }
    save_copy(3, 4)
    save_retitle(4, "second")
    save_copy(7, 2)
    debug_log("copied [" + save_title(3) + "] [" + save_title(4) + "] at [" + save_time(4) + "] kept [" + save_title(2) + "]")
    save_delete(3)
    debug_log("deleted [" + save_title(3) + "] [" + save_time(3) + "] " + int_to_text(load_slot(3)))
    debug_log("now " + date_time_text())
    debug_log("snapshot " + int_to_text(forbid_snapshot()) + int_to_text(forbid_snapshot()) + " save " + int_to_text(forbid_save()) + int_to_text(forbid_save()) + " forbidden " + int_to_text(is_save_forbidden()))
    end_program()
}
)");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "untitled [] titled [first title] [first title]"), 1u) << log();

    // The first run's save 3 as if written long ago, in local time.
    std::tm when {};
    when.tm_year = 2001 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    when.tm_isdst = -1;
    std::time_t t = std::mktime(&when);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (m_dir / "savedata/quoril_0003.sav").c_str(), times, 0), 0);
    m_clock.setLocalTime({2026, 12, 21, 7, 8, 9});
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "copied [first title] [second] at [01/02/03 04:05:06] kept [zero]"), 1u) << text;
    EXPECT_EQ(count(text, "deleted [] [] -1"), 1u) << text;
    EXPECT_EQ(count(text, "now 12/21/26 07:08:09"), 1u) << text;
    EXPECT_EQ(count(text, "snapshot 10 save 10 forbidden 1"), 1u) << text;
}

// The held thumbnail is captured from a page, drawn where it fits, written
// with the next save and drawn again from the file; make_thumbnail refuses
// a missing page and an 8-bit one with its own messages.
TEST_F(Saves, ThumbnailsCapturedDrawnSavedAndMade)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
function $init() {
}
entry function $main() {
    int _from = page_create(320, 240)
    grp_boxfill(_from, 0, 0, 320, 240, 0x00336699)
    int _to = page_create(100, 100)
    int _none = draw_thumbnail(_to, 0, 0)
    capture_thumbnail(80, 60, _from)
    int _held = draw_thumbnail(_to, 10, 20)
    int _outside = draw_thumbnail(_to, 30, 0)
    permit_save()
    permit_snapshot()
    save_point("thumb")
    save_slot(1)
    int _file = page_create(100, 100)
    int _fromFile = save_draw_thumbnail(1, _file, 0, 40)
    int _missing = save_draw_thumbnail(2, _file, 0, 0)
    debug_log("draw " + int_to_text(_none) + " " + int_to_text(_held) + " " + int_to_text(_outside) + " " +
        int_to_text(grp_point_get(_to, 10, 20) == 0x00336699) + int_to_text(grp_point_get(_to, 9, 20) == 0) +
        " file " + int_to_text(_fromFile) + " " + int_to_text(_missing) + " " +
        int_to_text(grp_point_get(_file, 79, 99) == 0x00336699) + int_to_text(grp_point_get(_file, 80, 99) == 0))
    int _grey = page_create(64, 64, 0)
    make_thumbnail(9999, 0, 0, 64, 64, _to, 0, 0, 16, 16)
    make_thumbnail(_grey, 0, 0, 64, 64, _to, 0, 0, 16, 16)
    make_thumbnail(_from, 0, 0, 320, 240, _to, 0, 0, 32, 24)
    debug_log("made " + int_to_text(grp_point_get(_to, 31, 23) == 0x00336699))
    end_program()
}
)");
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "draw -1 0 -1 11 file 0 -1 11"), 1u) << text;
    EXPECT_EQ(count(text, "made 1"), 1u) << text;
    EXPECT_EQ(count(text, "make_thumbnail: 作成元ページが存在しません"), 1u) << text;
    EXPECT_EQ(count(text, "make_thumbnail: 24Bitのみのサポートです"), 1u) << text;
}

// The load/save dialog chooses a slot; the script saves into it and loads
// it again; without a choice the dialog answers -1.
TEST_F(Saves, TheLoadSaveDialogChoosesTheSlotTheScriptSavesAndLoads)
{
    settings();
    compiledObject("start", std::string(kHeader) + R"(
int #phase
function $init() {
}
entry function $main() {
    permit_save()
    permit_snapshot()
    save_point("dialog")
    if #phase == 0 {
        #phase = 1
        int _slot = load_save_dialog(0, -1)
        save_slot(_slot)
        debug_log("saved into " + int_to_text(_slot))
        load_slot(load_save_dialog(1, _slot))
        return
    }
    debug_log("loaded from the dialog")
    end_program()
}
)");
    m_dialogs.setListAnswer(platform::HeadlessDialogs::ListPick {0, 2});
    EXPECT_EQ(run(), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "saved into 103"), 1u) << text;
    EXPECT_EQ(count(text, "loaded from the dialog"), 1u) << text;
    EXPECT_EQ(m_dialogs.lastListTitle(), "データのロード");
    EXPECT_EQ(m_dialogs.lastListRows()[2][4], "NEW") << "the marked slot";

    m_dialogs.setListAnswer(std::nullopt);
    std::filesystem::remove_all(m_dir / "savedata");
    std::filesystem::remove(m_dir / "debugout.log");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "saved into -1"), 1u) << log();
}
