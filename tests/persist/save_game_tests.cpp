// Saves and loads through the whole program headless: round trips of every
// variable class, arrays, frames and stack, slots, quick and named saves,
// the requests, what outlives saves across runs, and damaged files.
#include "../shell/program_fixture.h"
#include "persist/save_format.h"
#include "persist/save_slots.h"
#include "script/compiler.h"

using namespace quoril;
using namespace quoril::testing;

namespace {

class Saves : public ProgramFixture {
protected:
    // Compiles a source of the script language into "scenario".
    void compiledObject(const std::string& name, const std::string& source)
    {
        script::CompileResult r = script::compile(name + ".qrs", source, {});
        std::string all;
        for (const auto& m : r.messages)
            all += m;
        ASSERT_TRUE(r.ok) << all;
        std::filesystem::create_directories(m_dir / "scenario");
        std::ofstream out(m_dir / "scenario" / (name + ".qro"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.object.data()), static_cast<std::streamsize>(r.object.size()));
    }
    std::vector<uint8_t> fileBytes(const std::filesystem::path& rel)
    {
        std::ifstream in(m_dir / rel, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void writeBytes(const std::filesystem::path& rel, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories((m_dir / rel).parent_path());
        std::ofstream out(m_dir / rel, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool exists(const std::filesystem::path& rel) { return std::filesystem::exists(m_dir / rel); }
};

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

} // namespace
