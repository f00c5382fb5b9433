// A save of a game with 10,000 global variables and a 20-message history
// (the snapshot already taken: encoding it and the synced write through a
// temporary file renamed into place) beside one write and fsync of the same
// bytes; and a load of that save to the first resumed instruction (the
// game's own load: read, every count checked, the globals, thread-globals,
// stack and frames of a fresh main thread rebuilt) beside one read of its
// bytes.
#include "base/settings_access.h"
#include "data/folder_files.h"
#include "persist/save_format.h"
#include "persist/save_games.h"
#include "persist/system_data.h"
#include "persist/value_block.h"
#include "platform/headless/headless_platform.h"
#include "platform/posix/posix_file_system.h"
#include "quoril-asm/script_assembly.h"
#include "ratio_reporter.h"
#include "runtime/error_reporter.h"
#include "runtime/object_file.h"
#include "runtime/script_runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quoril;
namespace fs = std::filesystem;

namespace {

constexpr int kGlobals = 10000;
constexpr int kMessages = 20;

// The saved game: its header, thumbnail, two frames in the object "start",
// the globals and the nine values on the stack.
struct Game {
    persist::SaveHeader header;
    persist::Thumbnail thumbnail;
    std::vector<persist::FrameRecord> frames;
    std::vector<runtime::ScriptValue> globals;
    std::vector<runtime::ScriptValue> stack;

    Game()
    {
        // Every tenth global a string, every hundredth an array.
        for (int i = 0; i < kGlobals; ++i) {
            runtime::ScriptValue v = runtime::ScriptValue::makeInt(i);
            if (i % 10 == 1)
                v = runtime::ScriptValue::adoptString(runtime::ScriptString::create("flag text " + std::to_string(i)));
            if (i % 100 == 2)
                v = runtime::ScriptValue::adoptArray(runtime::ScriptArray::create(runtime::kTypeInt, 16, 1, 1));
            v.hash = static_cast<uint32_t>(0x1000 + i);
            v.cls = runtime::kClassGlobal;
            globals.push_back(v);
        }
        for (int m = 0; m < kMessages; ++m) {
            std::string text = "message " + std::to_string(m) + ": a line of the story as the history keeps it";
            std::copy(text.begin(), text.end(), header.history.begin() + m * 200);
        }
        thumbnail = {160, 120, std::vector<uint8_t>(160 * 120 * 3, 0x80)};
        frames = {{"start", {0, 0, 4, 0, 12, 0, 0, 0, 0, 0}}, {"start", {0, 4, 9, 0, 88, 0, 0, 0, 0, 0}}};
        for (int i = 0; i < 9; ++i)
            stack.push_back(runtime::ScriptValue::makeInt(i));
    }
    ~Game() { persist::releaseValues(globals); }
};

// A runtime on the headless platform with the object "start" in its folder,
// and the game's save calls over it: what a load rebuilds.
class Engine {
public:
    explicit Engine(const fs::path& dir)
        : m_host(options(dir)), m_files(m_host.files(), dir.string()), m_errors(m_host.platform()),
          m_runtime({m_host.platform(), m_files, m_settings, m_errors}),
          m_system({m_host.files(), m_settings, m_errors, m_runtime.eternals(), [dir] { return dir.string(); }}),
          m_saves({m_runtime, m_system, [dir] { return dir.string(); }, {}})
    {
        tools::AsmResult r = tools::assemble(
            ".entry main\n.function $main@GLOBAL\nmain:\n    line 1\n    ret\n", runtime::builtInScrambleKey());
        if (!r.ok)
            std::abort();
        std::ofstream(dir / "start.qro", std::ios::binary)
            .write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
        m_runtime.createMainThread();
    }

    // The load as the game performs it after its reset: the reset's steps
    // that clear what the load replaces (the globals, the snapshot, a fresh
    // main thread), then the load itself.
    void load(const std::string& path)
    {
        m_saves.requestLoad(path);
        m_runtime.globals().clear();
        m_saves.resetSnapshot();
        m_runtime.threads().freeAll();
        m_runtime.setRunState(runtime::kRunContinue);
        m_runtime.createMainThread();
        if (!m_saves.performLoad().restored)
            std::abort();
    }

    int32_t globalCount() { return m_runtime.globals().count(); }

private:
    static platform::HeadlessPlatform::Options options(const fs::path& dir)
    {
        platform::HeadlessPlatform::Options o;
        o.printBoxes = false;
        o.currentDirectory = dir.string();
        return o;
    }

    platform::HeadlessPlatform m_host;
    data::FolderFiles m_files;
    runtime::ErrorReporter m_errors;
    base::DefaultSettings m_settings;
    runtime::ScriptRuntime m_runtime;
    persist::SystemData m_system;
    persist::SaveGames m_saves;
};

// The median over 15 turns of the time of one call, in microseconds.
template <typename F>
double microseconds(F&& f, int calls)
{
    std::vector<double> times;
    for (int turn = 0; turn < 15; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            f();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / calls);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    fs::path dir = fs::temp_directory_path() / ("quoril-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    platform::PosixFileSystem files(dir.string());
    Game game;
    Engine engine(dir);
    const std::string savePath = (dir / "quoril_0001.sav").string();

    // The save as the game writes it: into the buffer it keeps from one
    // save to the next, then through the synced temporary file.
    std::vector<uint8_t> bytes;
    auto encode = [&] {
        persist::encodeSaveInto(bytes, game.header, game.thumbnail, game.frames, game.globals, {}, game.stack);
    };
    auto save = [&] {
        encode();
        files.writeFileAtomic(savePath, bytes, true);
    };
    save();
    std::printf("save of %d globals and %d messages: %zu bytes\n", kGlobals, kMessages, bytes.size());
    std::string plainPath = (dir / "plain.bin").string();
    auto plainWrite = [&] {
        int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return;
        if (::write(fd, bytes.data(), bytes.size()) < 0)
            std::perror("write");
        ::fsync(fd);
        ::close(fd);
    };
    // The file side of the save without its last step, the folder's sync:
    // what that step costs (it stays: without it a crash just after the
    // rename can lose the new save and the old one).
    auto replaceWithoutFolderSync = [&] {
        std::string temp = savePath + ".bench";
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        if (::write(fd, bytes.data(), bytes.size()) < 0)
            std::perror("write");
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), savePath.c_str());
    };
    plainWrite();

    auto load = [&] { engine.load(savePath); };
    load();
    if (engine.globalCount() != kGlobals)
        std::abort();
    std::vector<uint8_t> buffer(bytes.size() + 1);
    auto plainRead = [&] {
        int fd = ::open(plainPath.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        if (::read(fd, buffer.data(), buffer.size()) < 0)
            std::perror("read");
        ::close(fd);
    };
    std::vector<uint8_t> readBuffer;
    persist::SaveContents contents;
    auto decode = [&] {
        std::string error;
        if (persist::decodeSave(bytes, contents, error) != persist::SaveRead::Loaded)
            std::abort();
        persist::releaseContents(contents);
    };

    std::printf("save (encode, temporary file, fsync, rename, folder fsync) / write+fsync: %.2fx\n",
        bench::ratioInTurns(save, plainWrite, 15, 10));
    std::printf("load (read, check, rebuild the globals and the main thread) / read: %.2fx\n",
        bench::ratioInTurns(load, plainRead, 15, 20));
    // Where the time goes, one step at a time.
    std::printf("  encode %.0f us, temporary file to folder fsync %.0f us, the same without the folder fsync "
                "%.0f us, write+fsync %.0f us\n",
        microseconds(encode, 20), microseconds([&] { files.writeFileAtomic(savePath, bytes, true); }, 10),
        microseconds(replaceWithoutFolderSync, 10), microseconds(plainWrite, 10));
    std::printf("  load %.0f us: reading the file %.0f us, decoding it (and releasing the values) %.0f us; "
                "read %.0f us\n",
        microseconds(load, 20), microseconds([&] { files.readInto(savePath, readBuffer); }, 20),
        microseconds(decode, 20), microseconds(plainRead, 20));
    fs::remove_all(dir);
    return 0;
}
