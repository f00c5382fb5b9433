// The sample game rendered headless with --audio-out: music with its
// intro from the start, the click's effect after the replayed click on the
// title, the same bytes on every run, a quick load on the way included.
#include "sound/source_reader.h"
#include "sound/wav_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace quoril;

namespace {

// Renders the sample from a fresh copy of its game folder in `work`, with
// a lock folder of its own: another run of the sample (a test beside it, a
// player) neither holds the single-instance lock nor writes into the
// folder meanwhile, and files a first run leaves (the system file, read
// marks, saves, the user settings with QuickNum) cannot change a second.
// The replayed events drive the game to its end; --max-ms only stops a
// game that would otherwise never end.
std::vector<uint8_t> render(const std::filesystem::path& work, const std::string& out)
{
    namespace fs = std::filesystem;
    const fs::path game = work / "game";
    fs::create_directories(work);
    fs::copy(fs::path(QUORIL_TOOLS_DIR) / ".." / "samples" / "hello", game, fs::copy_options::recursive);
    fs::remove(game / "debugout.log");
    fs::remove_all(game / "savedata");
    std::string events = std::string(QUORIL_SOURCE_DIR) + "/samples/hello/click.events";
    std::string cmd = "XDG_RUNTIME_DIR='" + work.string() + "' XDG_CONFIG_HOME='" + (work / "config").string() + "' " +
        std::string(QUORIL_TOOLS_DIR) + "/quoril --headless --fixed-step 10 --max-ms 20000 --input '" + events +
        "' --audio-out '" + out + "' '" + game.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

double rms(const std::vector<int16_t>& s, double fromMs, double toMs)
{
    size_t a = static_cast<size_t>(fromMs * 44.1) * 2, b = std::min(s.size(), static_cast<size_t>(toMs * 44.1) * 2);
    double sum = 0;
    for (size_t i = a; i < b; i += 2)
        sum += static_cast<double>(s[i]) * s[i];
    return b > a ? std::sqrt(sum / static_cast<double>((b - a) / 2)) : 0;
}

TEST(AudioOut, TheSampleGameSoundsTheSameEveryRun)
{
    auto dir = std::filesystem::temp_directory_path() / ("quoril-audio-out-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto first = render(dir / "a", (dir / "a.wav").string());
    auto second = render(dir / "b", (dir / "b.wav").string());
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second) << "deterministic with --fixed-step";

    sound::MemoryReader reader(first);
    auto w = sound::parseWav(reader);
    ASSERT_TRUE(w) << w.problem().text();
    EXPECT_EQ(w->source.rate, 44100u);
    EXPECT_EQ(w->source.channels, 2u);
    EXPECT_EQ(w->source.bits, 16u);
    std::vector<int16_t> s(w->dataSize / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(first[w->dataOffset + 2 * i] | (first[w->dataOffset + 2 * i + 1] << 8));
    double seconds = static_cast<double>(s.size()) / 2 / 44100;
    // The click at 500 ms chooses the title's "はじめから"; its effect
    // (100 ms) starts at the stream's next pass (one each 100 ms), at
    // 600 ms, before the scenes after it. The replayed events reach the
    // game's end at about six seconds, well before --max-ms would.
    EXPECT_GT(seconds, 0.7);
    EXPECT_LT(seconds, 9.5);
    double music = rms(s, 150, 450);
    EXPECT_GT(music, 2000) << "music and voice from the start";
    EXPECT_GT(rms(s, 610, 690), music * 1.1) << "the click's effect on top";
}

} // namespace
