// Start-up's data part: the order of the source groups, the release-mode
// decision, settings through the engine, and quoril-run on a game folder.
#include "base/cp932.h"
#include "base/name_hash.h"
#include "data/archive_writer.h"
#include "data/data_calls.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/null_audio_sink.h"
#include "quoril-asm/script_assembly.h"
#include "quoril-tone/tone_files.h"
#include "shell/data_groups.h"
#include "shell/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace quoril;
namespace fs = std::filesystem;

namespace {

// Gives each test a game folder of its own on disk, with helpers that write files, assemble
// scripts and pack archives into it, and a headless platform that treats it as the current
// directory. The folder is made before the test body and removed after it.
class GameFolder : public ::testing::Test {
protected:
    GameFolder()
    {
        // The process id and the test name together keep tests that run side by side out of each
        // other's folders.
        m_dir = fs::temp_directory_path() /
            ("quoril-shell-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder of the same name may be left from a run that was broken off, and its files
        // would be picked up as game data.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~GameFolder() override
    {
        // The overload with an error code does not throw, which matters because an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void write(const fs::path& rel, const std::string& text)
    {
        fs::create_directories((m_dir / rel).parent_path());
        // Binary mode keeps line ends as given, so tests can write "\r\n" and rely on those exact
        // bytes.
        std::ofstream(m_dir / rel, std::ios::binary) << text;
    }
    void writeBytes(const fs::path& rel, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories((m_dir / rel).parent_path());
        std::ofstream out(m_dir / rel, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Assembles script source with the runtime's built-in key, so that the engine under test can
    // load the result. A failure is noted with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::vector<uint8_t> object(const std::string& source)
    {
        tools::AsmResult r = tools::assemble(source, runtime::builtInScrambleKey());
        EXPECT_TRUE(r.ok);
        return r.bytes;
    }
    // Packs the folder `from` (relative) into NAME.arc in the game folder.
    void pack(const std::string& from, const std::string& archive, int version)
    {
        platform::PosixFileSystem files;
        std::string error = data::packFolder(files, (m_dir / from).string(), (m_dir / archive).string(),
            static_cast<data::ArchiveVersion>(version));
        // On failure this leaves the helper but not the test that called it, and the folder stays
        // in place.
        ASSERT_EQ(error, "");
        // The loose files must go, or a lookup could find them instead of the archive and the test
        // would prove nothing about archives.
        fs::remove_all(m_dir / from);
    }

    // The platform must outlive the engine built on it. Tests therefore declare it first, so that
    // it is destroyed last.
    std::unique_ptr<platform::HeadlessPlatform> host()
    {
        platform::HeadlessPlatform::Options options;
        options.printBoxes = false;
        options.currentDirectory = m_dir.string();
        return std::make_unique<platform::HeadlessPlatform>(options);
    }

    fs::path m_dir;
};

// Makes a script whose one effect is to leave the given number in a global. Copies of a script
// under the same name can then be told apart by running them.
std::string storeProgram(int value)
{
    return ".entry main\n.function $main@GLOBAL\nmain:\n    push.i " + std::to_string(value) +
        "\n    put.i @from@GLOBAL\n    ret\n";
}

} // namespace

TEST_F(GameFolder, ReleaseModeFollowsTheLastPatchSourceFound)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> sources; // name, 0 folder / 3 V3 archive / 1 V1 archive
        bool release;
    };
    // The last source that decides wins. With the update folder and a V3 fastdata, the folder
    // first says development and the archive then says shipped. With a V3 update3 and the update
    // folder it is the other way round. A V1 archive decides nothing, so the start value, shipped,
    // remains.
    const Case cases[] = {
        {"nothing found: a shipped game", {}, true},
        {"a folder: development", {{"update", 0}}, false},
        {"a V3 archive: shipped", {{"fastdata", 3}}, true},
        {"a V1 archive alone leaves the start value", {{"update2", 1}}, true},
        {"the V3 fastdata after the update folder wins", {{"update", 0}, {"fastdata", 3}}, true},
        {"the update folder after a V3 update3 wins", {{"update3", 3}, {"update", 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case, since a source left from the one before would take
        // part in the decision.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const auto& [name, kind] : c.sources) {
            // Every source is first written as a folder with one file. Kind 0 leaves it like that,
            // the other kinds turn it into an archive of that version.
            write(name + "/file" + name + ".txt", "x");
            if (kind != 0)
                pack(name, name + ".arc", kind);
        }
        auto h = host();
        shell::Engine engine(h->platform());
        EXPECT_EQ(shell::registerPatchSources(engine.lookup()), c.release);
    }
}

TEST_F(GameFolder, EarlierGroupsWinAndArchivesLoadLikeFolders)
{
    // The name "start" exists twice, with 1 in the update folder and 2 in the scenario, so the
    // value found after the run tells which copy was taken. The other two names exist once each.
    writeBytes("update/start.qro", object(storeProgram(1)));
    writeBytes("scenario/start.qro", object(storeProgram(2)));
    writeBytes("scenariosrc/other.qro", object(storeProgram(3)));
    pack("scenariosrc", "scenario2.arc", 1);
    writeBytes("data/third.qro", object(storeProgram(4)));
    auto h = host();
    shell::Engine engine(h->platform());
    shell::Engine::DataSetup setup = engine.prepareGameData();
    EXPECT_FALSE(setup.releaseMode) << "the update folder means development";
    EXPECT_FALSE(setup.settingsFound);

    std::vector<std::string> order;
    for (const auto& s : engine.lookup().sources())
        order.push_back(s.name);
    // The order is the search order: the patch source first, then the numbered scenario archive
    // before the plain scenario folder, and the data last. ASSERT is used because the runs below
    // depend on it.
    ASSERT_EQ(order, (std::vector<std::string> {"update", "scenario2", "scenario", "data"}));

    // The scripts all write the same global, so the value read belongs to the script just run. A
    // missing object gives -1, which no script here stores.
    auto run = [&](const char* name) {
        runtime::ScriptRuntime& rt = engine.runtime();
        runtime::ScriptObject* o = rt.objects().GetScriptObject(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o)
            return -1;
        rt.createMainThread();
        // The function starts at the object's code plus its entry offset, and the object goes
        // along with the address.
        rt.runFunction({o->code.get() + o->entry, o});
        return rt.FindVariable(base::nameHash("@from@GLOBAL"), runtime::kClassGlobal, nullptr)->i;
    };
    EXPECT_EQ(run("start"), 1) << "update sources come before the scenario";
    EXPECT_EQ(run("other"), 3) << "a V1 archive member loads like a loose file";
    EXPECT_EQ(run("third"), 4);
}

TEST_F(GameFolder, SettingsFileReachesTheRuntime)
{
    write("quoril.env", "MAX_FPS 25\nAGGSKIP 2\n");
    write("scenario/readme.txt", "x");
    auto h = host();
    shell::Engine engine(h->platform());
    EXPECT_TRUE(engine.prepareGameData().settingsFound);
    // Reading the values back from the scheduler shows that the settings were applied, not just
    // found. The divisor comes out one higher than the setting: AGGSKIP 2 gives 3.
    EXPECT_EQ(engine.runtime().scheduler().maxFps(), 25);
    EXPECT_EQ(engine.runtime().scheduler().dropDivisor(), 3);
}

TEST_F(GameFolder, QuorilRunOnAGameFolderPrintsItsVariables)
{
    // Stores one value of each kind the dump has to print: a string and a string array as globals,
    // and a float as an eternal, marked by the # in its name.
    writeBytes("scenariosrc/start.qro", object(R"(
.entry main
.function $main@GLOBAL
main:
    push.s "表示"
    put.s @text@GLOBAL
    push.f 1.5
    put.f #eternal@GLOBAL
    push.i 2
    sys 0x1F57B724 1
    put.sa @names@GLOBAL
    ret
)"));
    pack("scenariosrc", "scenario.arc", 3);
    // The tool runs as a process of its own through the shell, so the quotes keep the folder path
    // one argument.
    std::string command = std::string(QUORIL_TOOLS_DIR) + "/quoril-run --game '" + m_dir.string() +
        "' --fixed-step 10 --dump-variables start";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buffer;
    // Reads until nothing more comes, so the output is complete before the pipe is closed and the
    // exit status taken.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    EXPECT_EQ(::pclose(pipe), 0);
    // Twelve bytes hold "0x", eight hexadecimal digits and the terminator, eleven in all.
    char hashes[3][12];
    std::snprintf(hashes[0], sizeof hashes[0], "0x%08X", base::nameHash("#eternal@GLOBAL"));
    std::snprintf(hashes[1], sizeof hashes[1], "0x%08X", base::nameHash("@text@GLOBAL"));
    std::snprintf(hashes[2], sizeof hashes[2], "0x%08X", base::nameHash("@names@GLOBAL"));
    // The whole output is compared, so the order counts too: the eternal first, then the two
    // globals. The array made from the pushed 2 is printed with dimensions 1, 1, 2 and two empty
    // strings.
    EXPECT_EQ(out, std::string("{\"class\":\"eternal\",\"hash\":\"") + hashes[0] +
            "\",\"type\":\"float\",\"value\":1.5}\n"
            "{\"class\":\"global\",\"hash\":\"" + hashes[1] + "\",\"type\":\"string\",\"value\":\"表示\"}\n"
            "{\"class\":\"global\",\"hash\":\"" + hashes[2] +
            "\",\"type\":\"string[]\",\"value\":{\"dims\":[1,1,2],\"elements\":[\"\",\"\"]}}\n");
}

// An engine binds every call its subsystems own; wiring a subsystem's calls
// a second time, or binding another subsystem's call, stops start-up.
TEST_F(GameFolder, AWiringFaultStopsStartUp)
{
    auto h = host();
    shell::Engine engine(h->platform());
    const runtime::SyscallEntry* entry = engine.runtime().syscalls().find(runtime::sys::add_data_source.id);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->implemented);
    // Building the engine has already bound these calls, so a second registration on the same
    // table must throw.
    EXPECT_THROW(data::registerDataCalls(engine.runtime().syscalls(), engine.runtime(), engine.lookup()),
        runtime::BindError);
    // This binder may bind calls of the channels, and the call given to it below belongs to
    // another owner.
    runtime::SyscallBinder sound(engine.runtime().syscalls(), runtime::SyscallOwner::Channels);
    EXPECT_THROW(sound.bind(runtime::sys::add_data_source, [](void*, runtime::CallContext&) {}, nullptr),
        runtime::BindError);
}

// The engine's reporter exists before the data lookup: a broken archive
// found by the very first step of start-up is reported in its box, and the
// box's end reaches the window's exit.
TEST_F(GameFolder, TheFirstReportOfStartUpReachesTheBoxAndTheCancelHook)
{
    write("data.arc", "not an archive at all, only some text");
    auto h = host();
    shell::Engine engine(h->platform());
    // Stands in for the window and counts how often the report asks it to exit, so that a second
    // request for the same fault would be noticed.
    struct Window final : runtime::ReportWindow {
        int cancelled = 0;
        void exitAfterCancel() override { ++cancelled; }
    } window;
    int& cancelled = window.cancelled;
    // The window has to be set before the data is prepared, because that call already finds the
    // broken archive.
    engine.errors().services().window.set(&window);
    engine.prepareGameData();
    bool shown = false;
    for (const auto& box : h->dialogs().shown())
        shown = shown || box.text.find("ファイル[data]が破損しています") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_EQ(cancelled, 1);
}

namespace {

// Voices named in message text and by the back-log voice call reach the
// voice channel through the engine's wiring.
TEST_F(GameFolder, VoiceCommandsOfTheConsoleSoundThroughTheVoiceChannel)
{
    // Two seconds keep a voice from running out before the script has asked whether it plays.
    tools::ToneSpec tone;
    tone.seconds = 2;
    auto samples = tools::sineTone(tone);
    writeBytes("a001.wav", tools::pcmWav(samples, 2, 44100));
    writeBytes("a002.wav", tools::pcmWav(samples, 2, 44100));
    // The first voice is named inside message text, where "v0a001" stands for the file a001, and
    // the second is given to the back-log call by its plain name. After each, the script asks
    // whether a voice plays, and finally which was the last.
    writeBytes("start.qro", object(R"(
.entry main
.function $main@GLOBAL
main:
    msgctl "v0a001"
    sys 0xF1097A07 0
    put.i @fromText@GLOBAL
    push.s "a002"
    sys.drop 0x32D0236C 1
    sys 0xF1097A07 0
    put.i @fromLog@GLOBAL
    sys 0xDEAF7041 0
    put.s @last@GLOBAL
    ret
)"));
    auto h = host();
    shell::Engine engine(h->platform());
    engine.prepareGameData();
    runtime::ScriptRuntime& rt = engine.runtime();
    runtime::ScriptObject* object = rt.objects().GetScriptObject("start");
    ASSERT_NE(object, nullptr);
    rt.createMainThread();
    rt.runFunction({object->code.get() + object->entry, object});
    auto global = [&](const char* name) { return rt.FindVariable(base::nameHash(name), runtime::kClassGlobal, nullptr); };
    ASSERT_NE(global("@fromText@GLOBAL"), nullptr);
    EXPECT_EQ(global("@fromText@GLOBAL")->i, 1);
    EXPECT_EQ(global("@fromLog@GLOBAL")->i, 1);
    // The query must name the voice started through the log, so both ways of starting one keep the
    // same record.
    EXPECT_EQ(global("@last@GLOBAL")->text(), "a002");
    // The second voice stopped the first; the stream thread removes a
    // stopped stream on its own schedule, so the first may be gone already.
    size_t streams = engine.sound().streamCount();
    EXPECT_GE(streams, 1u);
    EXPECT_LE(streams, 2u);
}

} // namespace

namespace {

// A volume set by the script reaches the music that plays.
TEST_F(GameFolder, VolumeCallsReachWhatPlays)
{
    tools::ToneSpec tone;
    tone.seconds = 1;
    auto samples = tools::sineTone(tone);
    writeBytes("bgm.wav", tools::pcmWav(samples, 2, 44100));
    // The entry function sets the full volume and starts the music. The second function, called
    // later by the test, changes nothing but the volume, so silence after it must come from that
    // call.
    writeBytes("start.qro", object(R"(
.entry main
.function $main@GLOBAL
main:
    push.i 1000
    sys.drop 0x0C7A0E97 1
    push.s "bgm"
    sys.drop 0x4980F82C 1
    ret
.function $quiet@GLOBAL
    push.i 0
    sys.drop 0x0C7A0E97 1
    ret
)"));
    auto h = host();
    platform::NullAudioSink sink;
    sink.setCapture(true);
    shell::Engine engine(h->platform(), &sink);
    engine.prepareGameData();
    runtime::ScriptRuntime& rt = engine.runtime();
    runtime::ScriptObject* object = rt.objects().GetScriptObject("start");
    ASSERT_NE(object, nullptr);
    rt.createMainThread();
    rt.runFunction({object->code.get() + object->entry, object});
    // Moves the clock and pumps the sound by hand in steps of 10 ms, so play(400) makes 40 steps
    // and takes no real waiting.
    auto play = [&](int ms) {
        for (int i = 0; i < ms; i += 10) {
            h->clock().advance(10);
            engine.sound().pump();
        }
    };
    auto peak = [&](size_t from) {
        int p = 0;
        // Each sample is widened to int before its absolute value is taken, so the lowest 16-bit
        // value has a positive counterpart.
        for (size_t i = from; i < sink.captured().size(); ++i)
            p = std::max(p, std::abs(int {sink.captured()[i]}));
        return p;
    };
    play(400);
    // The tone swings to about half of 32767, some 16400, so the limit of 15000 is met when the
    // music plays at close to full volume.
    EXPECT_GT(peak(0), 15000);
    rt.createMainThread();
    rt.runFunction(rt.objects().FindFunction(base::nameHash("$quiet@GLOBAL"), object));
    // Sound mixed before the change may still be on its way, so 200 ms go by before the start of
    // the measured part is noted.
    play(200);
    size_t from = sink.captured().size();
    play(200);
    EXPECT_EQ(peak(from), 0);
}

// The per-character voice levels reach the voice through the scripts: the
// level call answers the character's level, which the script gives the
// next voice (after stopping the last, which would take it otherwise); 0
// while female voices are off.
TEST_F(GameFolder, CharacterVoiceLevelsSetHowLoudAVoicePlays)
{
    tools::ToneSpec tone;
    tone.seconds = 2;
    writeBytes("v.wav", tools::pcmWav(tools::sineTone(tone), 2, 44100));
    std::string source = ".entry main\n.function $main@GLOBAL\nmain:\n    ret\n";
    // Makes one function for each character: stop the last voice, ask for the character's level,
    // set it as the volume, then play. The order matters, since a level set before the stop would
    // act on the old voice.
    for (int index : {3, 4, 5})
        source += ".function $say" + std::to_string(index) + "@GLOBAL\n    sys.drop 0x05D6ED69 0\n    push.i " +
            std::to_string(index) +
            "\n    sys 0x1F9F3D5A 1\n    sys.drop 0x801D7AF9 1\n    push.s \"v\"\n    sys.drop 0x90D5298A 1\n    ret\n";
    writeBytes("start.qro", object(source));
    // A section of the user's store of its own, removed at the end.
    write("quoril.env", "REG_LOCAL QUORIL_VOICE_LEVEL_TEST_" + std::to_string(::getpid()) + "\n");
    auto h = host();
    platform::NullAudioSink sink;
    sink.setCapture(true);
    shell::Engine engine(h->platform(), &sink);
    engine.prepareGameData();
    config::UserSettings& user = engine.config().user();
    // Levels are in thousandths: character 3 is silent, 5 plays at half, and 4 is not set here and
    // is expected at full level.
    user.setVoiceLevel(3, 0);
    user.setVoiceLevel(5, 500);
    runtime::ScriptRuntime& rt = engine.runtime();
    runtime::ScriptObject* object = rt.objects().GetScriptObject("start");
    ASSERT_NE(object, nullptr);
    struct Case {
        int index;
        bool femaleVoices;
        double gain; // of the voice at full level
    } cases[] = {{4, true, 1.0}, {3, true, 0.0}, {5, true, 0.5}, {4, false, 0.0}};
    // The effective value of a sine is its peak divided by the square root of two. A peak of half
    // of 32767 gives about 11585.
    const double full = 0.5 * 32767 / std::sqrt(2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        user.set(config::UserKey::TalkFemale, c.femaleVoices ? 1 : 0);
        rt.createMainThread();
        rt.runFunction(rt.objects().FindFunction(base::nameHash("$say" + std::to_string(c.index) + "@GLOBAL"), object));
        size_t from = sink.captured().size();
        for (int ms = 0; ms < 400; ms += 10) {
            h->clock().advance(10);
            engine.sound().pump();
        }
        double sum = 0;
        size_t n = 0;
        // Skips about the first 200 ms: two channels times 44 frames per millisecond times 200 are
        // 17600 samples. Steps of two then stay on one channel, which is enough because the level
        // acts on the voice as a whole.
        for (size_t i = from + 2 * 44 * 200; i < sink.captured().size(); i += 2, ++n)
            sum += double(sink.captured()[i]) * sink.captured()[i];
        // The tolerance is a fixed 2 percent of the full value, about 232, and not a share of the
        // expected one, which would be zero for the silent cases.
        EXPECT_NEAR(std::sqrt(sum / double(n)), full * c.gain, full * 0.02);
    }
    // The section lies in the user's store, outside the game folder, so removing the folder would
    // leave it behind.
    engine.config().store().removeSection();
}

} // namespace

// A text file that lies in a stream folder opens through the text-file call
// and reads as the file it is, though the size lookup skips stream folders
// for names that are not sound files.
TEST_F(GameFolder, ATextFileInAStreamFolderReadsItsOwnBytes)
{
    // The first call opens the file and its answer is kept as the handle, the second reads one
    // line through that handle.
    writeBytes("scenario/start.qro", object(R"(
.entry main
.function $main@GLOBAL
main:
    push.s "notes.txt"
    sys 0xE4E3B40D 1
    put.i @h@GLOBAL
    load.i @h@GLOBAL
    sys 0x6008BEBB 1
    put.s @line@GLOBAL
    ret
)"));
    write("stream/notes.txt", "first line\r\nsecond line\r\n");
    auto h = host();
    shell::Engine engine(h->platform());
    engine.prepareGameData();
    runtime::ScriptRuntime& rt = engine.runtime();
    runtime::ScriptObject* start = rt.objects().GetScriptObject("start");
    ASSERT_NE(start, nullptr);
    rt.createMainThread();
    rt.runFunction({start->code.get() + start->entry, start});
    const runtime::ScriptValue* line =
        rt.FindVariable(base::nameHash("@line@GLOBAL"), runtime::kClassGlobal, nullptr);
    ASSERT_NE(line, nullptr);
    // The line arrives without its "\r\n".
    EXPECT_EQ(line->text(), "first line");
    // The script does not close the file, so one must still be open when it has returned.
    EXPECT_EQ(rt.textFiles().openCount(), 1u);
}

namespace {

// What outlives saves reaches the next run: an eternal counter, a seen name
// and the read marks, which make a line read the second time. A thread
// other than the main one marks nothing.
TEST_F(GameFolder, EternalsSeenNamesAndReadMarksCarryToTheNextRun)
{
    // Each question comes before the step that changes its answer. The name is asked as "ev01" and
    // marked as "EV01.PNG", so case and extension must not matter. The counter is read, raised by
    // one, written back and read again.
    writeBytes("start.qro", object(R"(
.entry main
.readmarks 3
.function $main@GLOBAL
main:
    push.s "ev01"
    sys 0x99A5DE25 1
    put.i @seenBefore@GLOBAL
    push.s "EV01.PNG"
    sys.drop 0xEB5CC468 1
    push.s "#runs"
    sys 0xF9A3B675 1
    push.i 1
    add.i
    push.s "#runs"
    sys.drop 0xCD290AEF 2
    push.s "#runs"
    sys 0xF9A3B675 1
    put.i @runs@GLOBAL
    line 1
    sys 0xF6416E87 0
    put.i @read1@GLOBAL
    push.s "start"
    sys 0xDD2056F6 1
    put.i @hasMarks@GLOBAL
    ret
)"));
    // Every call builds a new platform and engine on the same folder and destroys both at its end.
    // What the next call still knows must therefore have come through the files.
    auto run = [&](int32_t expectedRuns, int32_t expectedSeen, int32_t expectedRead) {
        auto h = host();
        shell::Engine engine(h->platform());
        engine.prepareGameData();
        runtime::ScriptRuntime& rt = engine.runtime();
        runtime::ScriptObject* object = rt.objects().GetScriptObject("start");
        ASSERT_NE(object, nullptr);
        rt.createMainThread();
        rt.runFunction({object->code.get() + object->entry, object});
        auto global = [&](const char* name) {
            const runtime::ScriptValue* v = rt.FindVariable(base::nameHash(name), runtime::kClassGlobal, nullptr);
            // A variable that was not set gives -99, which no expectation uses, so it cannot pass
            // for a real 0.
            return v ? v->i : -99;
        };
        EXPECT_EQ(global("@runs@GLOBAL"), expectedRuns);
        EXPECT_EQ(global("@seenBefore@GLOBAL"), expectedSeen);
        EXPECT_EQ(global("@read1@GLOBAL"), expectedRead);
        EXPECT_EQ(global("@hasMarks@GLOBAL"), 1);
    };
    run(1, 0, 0);
    // The counter goes from 1 to 2, and the name and the line met in the first run are now known.
    run(2, 1, 1);
    EXPECT_TRUE(fs::exists(m_dir / "savedata" / "quoril_system.qss"));
    EXPECT_TRUE(fs::exists(m_dir / "savedata" / "quoril_readmark.qss"));

    // A damaged system file is refused: the game starts without eternals
    // (its header, with an empty seen-name table, is still taken).
    std::vector<uint8_t> bytes(40024 + 16, 0);
    // The text has 15 characters, and the sixteenth byte copied is its terminator.
    std::memcpy(bytes.data(), "QuorilSysV1.100", 16);
    bytes[16] = 1;        // one entry...
    bytes[40024 + 4] = 2; // ...a string at an offset past the empty block
    writeBytes("savedata/quoril_system.qss", bytes);
    // The counter starts again at 1 and the name is unknown, but the line still counts as read,
    // because the read marks lie in a file of their own that was not touched.
    run(1, 0, 1);
    // The damaged bytes are kept beside the file that the exit rewrote.
    std::ifstream kept(m_dir / "savedata" / "quoril_system.qss.damaged", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    std::vector<uint8_t> keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptBytes, bytes);
}

} // namespace
