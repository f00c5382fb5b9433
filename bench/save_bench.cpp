// A save of a game with 10,000 global variables and a 20-message history
// (the snapshot already taken: encoding it and the synced write through a
// temporary file renamed into place) beside one write and fsync of the same
// bytes; and a load of that save (read, every count checked, the values
// rebuilt into the global table) beside one read of its bytes.
#include "persist/save_format.h"
#include "persist/value_block.h"
#include "platform/posix/posix_file_system.h"
#include "ratio_reporter.h"
#include "runtime/variable_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace quoril;
namespace fs = std::filesystem;

namespace {

constexpr int kGlobals = 10000;
constexpr int kMessages = 20;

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
        frames = {{"START.QRO", {100, 0, 4, 0, 12, 0, 0, 0, 0, 0}}, {"STORY.QRO", {2000, 4, 9, 0, 88, 0, 0, 0, 0, 0}}};
        for (int i = 0; i < 9; ++i)
            stack.push_back(runtime::ScriptValue::makeInt(i));
    }
    ~Game() { persist::releaseValues(globals); }
};

} // namespace

int main()
{
    fs::path dir = fs::temp_directory_path() / ("quoril-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    platform::PosixFileSystem files(dir.string());
    Game game;
    std::vector<uint8_t> bytes =
        persist::encodeSave(game.header, game.thumbnail, game.frames, game.globals, {}, game.stack);
    std::printf("save of %d globals and %d messages: %zu bytes\n", kGlobals, kMessages, bytes.size());

    auto save = [&] {
        std::vector<uint8_t> out =
            persist::encodeSave(game.header, game.thumbnail, game.frames, game.globals, {}, game.stack);
        files.writeFileAtomic("quoril_0001.sav", out, true);
    };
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
    save();
    plainWrite();
    // The read buffer outlives a load, as the game's own does.
    std::vector<uint8_t> readBuffer;
    auto load = [&] {
        persist::SaveContents c;
        std::string error;
        if (!platform::readWholeFileInto(files, "quoril_0001.sav", readBuffer) ||
            persist::decodeSave(readBuffer, c, error) != persist::SaveRead::Loaded)
            std::abort();
        runtime::VariableTable table(static_cast<int32_t>(c.globals.size()));
        for (runtime::ScriptValue& v : c.globals)
            table.at(table.append(v.hash, runtime::kClassGlobal)) = v;
        c.globals.clear();
        persist::releaseContents(c);
    };
    std::vector<uint8_t> buffer(bytes.size() + 1);
    auto plainRead = [&] {
        int fd = ::open(plainPath.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        if (::read(fd, buffer.data(), buffer.size()) < 0)
            std::perror("read");
        ::close(fd);
    };
    std::printf("save (encode, temporary file, fsync, rename, folder fsync) / write+fsync: %.2fx\n",
        bench::ratioInTurns(save, plainWrite, 15, 10));
    std::printf(
        "load (read, check, rebuild the globals) / read: %.2fx\n", bench::ratioInTurns(load, plainRead, 15, 20));
    fs::remove_all(dir);
    return 0;
}
