// quoril-cc and QuorilCompile end to end: where objects go, what a failed
// compile leaves, exit statuses and scrambled output.
#include "compile_fixture.h"

#include "runtime/object_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace quoril;
namespace fs = std::filesystem;

// Runs the built tools as separate processes, as a user would. Each test has its own temporary
// folder, and run() leaves the tool's output there in files named stdout and stderr. The next run
// overwrites both, so a test must read them before it starts another tool.
class CompilerPrograms : public ::testing::Test {
protected:
    CompilerPrograms()
    {
        // The process id keeps parallel test processes apart, and the counter keeps the tests of
        // one process apart.
        static int counter = 0;
        m_dir = fs::temp_directory_path() / ("quoril-cc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_dir);
    }
    ~CompilerPrograms() override
    {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the test program.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    void write(const std::string& name, const std::string& text)
    {
        // Creating the parent folders first lets a test lay out a tree just by writing files, as
        // game/scenario2/other.qro does.
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const
    {
        // A file that is not there reads as an empty string, not as a failure, so tests check with
        // exists() where presence matters.
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int run(const std::string& program, const std::string& args)
    {
        // The cd makes relative names in args, and the two redirected files, land in the test's
        // folder. The paths are quoted, but args is left bare so that the shell splits it into
        // separate arguments.
        std::string command = "cd '" + m_dir.string() + "' && '" QUORIL_TOOLS_DIR "/" + program + "' " + args +
            " >stdout 2>stderr";
        // std::system returns a wait status, not an exit code. An abnormal end becomes -1, which
        // no test expects.
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path m_dir;
};

constexpr const char* kGood = "int @x\nentry function $main() {\n    @x = 1\n}\n";
constexpr const char* kBad = "entry function $main() {\n    @x = 1\n    @y = 2\n}\n";

TEST_F(CompilerPrograms, QuorilCcWritesBesideTheSourceIntoAFolderOrToAName)
{
    write("a.qrs", kGood);
    write("b.qrs", kGood);
    EXPECT_EQ(run("quoril-cc", "a.qrs"), 0) << read("stderr");
    EXPECT_TRUE(fs::exists(path("a.qro")));
    fs::create_directories(path("out"));
    EXPECT_EQ(run("quoril-cc", "a.qrs b.qrs -d out"), 0) << read("stderr");
    EXPECT_TRUE(fs::exists(path("out/a.qro")));
    EXPECT_TRUE(fs::exists(path("out/b.qro")));
    // The object must not depend on the name it is written under: named.qro has to match, byte for
    // byte, the a.qro of the first run.
    EXPECT_EQ(run("quoril-cc", "a.qrs -o named.qro"), 0);
    EXPECT_EQ(read("named.qro"), read("a.qro"));
    EXPECT_EQ(run("quoril-cc", "a.qrs b.qrs -o both.qro"), 2); // -o names one object
    // An output folder that is not there is named.
    EXPECT_EQ(run("quoril-cc", "a.qrs -d nothere"), 1);
    // The whole of standard error is compared, so a second message or a usage text would fail
    // here.
    EXPECT_EQ(read("stderr"), "nothere/a.qro: cannot be written: the folder nothere does not exist\n");
}

// Misuse of the command line exits with 2, while a source or an output that fails exits with 1.
TEST_F(CompilerPrograms, QuorilCcSaysWhatIsWrongWithItsCommandLine)
{
    write("a.qrs", kGood);
    write("b.qrs", kGood);
    struct Case {
        const char* args;
        const char* first; // the first line of standard error
    } cases[] = {
        {"a.qrs b.qrs -o both.qro",
            "quoril-cc: -o names the object of one source; give several sources with -d OUTDIR"},
        {"a.qrs -o x.qro -d out", "quoril-cc: -o and -d cannot be given together"},
        {"a.qrs -o", "quoril-cc: -o needs a value"},
        {"--frob a.qrs", "quoril-cc: unknown option --frob"},
        {"", "quoril-cc: no source given"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(run("quoril-cc", k.args), 2) << k.args;
        std::string err = read("stderr");
        // Only the first line is compared exactly; the usage text that follows it is just looked
        // for.
        EXPECT_EQ(err.substr(0, err.find('\n')), k.first) << k.args;
        EXPECT_NE(err.find("usage: quoril-cc"), std::string::npos) << err;
    }
}

TEST_F(CompilerPrograms, QuorilCcListsTheSystemCallsByTheirScriptNames)
{
    ASSERT_EQ(run("quoril-cc", "--list-syscalls"), 0) << read("stderr");
    std::string out = read("stdout");
    // Checked calls show their argument types, the others "(...)".
    EXPECT_NE(out.find("\nwait 0xCF35F0E3 int (int)\n"), std::string::npos) << out;
    // The newline in front ties the match to the start of a line, so a longer name that ends the
    // same way cannot satisfy it.
    EXPECT_NE(out.find("\nget_variable_text 0x160176BE string (string)\n"), std::string::npos);
    EXPECT_NE(out.find("\nlargest 0x6CFC884A int (int, int, ...)\n"), std::string::npos);
    EXPECT_NE(out.find("\nsprite_move 0xE119D5BA int (int, int, int, ...)\n"), std::string::npos);
    EXPECT_NE(out.find("\nscreen_page 0x3E11F2C5 int (...)\n"), std::string::npos);
    std::vector<std::string> names;
    // Takes the text before the first space of each line. The loop relies on the listing ending
    // with a newline, which puts at on out.size() after the last line.
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1)
        names.push_back(out.substr(at, out.find(' ', at) - at));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_GT(names.size(), 400u);
}

TEST_F(CompilerPrograms, AFailedCompileReportsEveryErrorAndKeepsTheOldObject)
{
    write("scene.qrs", kGood);
    ASSERT_EQ(run("quoril-cc", "scene.qrs"), 0);
    // The bytes of the good object are kept, to show below that the failed compile neither deleted
    // nor changed it.
    std::string old = read("scene.qro");
    write("scene.qrs", kBad);
    EXPECT_EQ(run("quoril-cc", "scene.qrs"), 1);
    std::string err = read("stderr");
    EXPECT_NE(err.find("scene.qrs:2:5: the variable '@x@GLOBAL' is not declared"), std::string::npos) << err;
    EXPECT_NE(err.find("scene.qrs:3:5: the variable '@y@GLOBAL' is not declared"), std::string::npos) << err;
    EXPECT_NE(err.find("scene.qrs: 2 errors; no object written"), std::string::npos) << err;
    EXPECT_EQ(read("scene.qro"), old);
    EXPECT_EQ(run("quoril-cc", "missing.qrs"), 1);
    EXPECT_NE(read("stderr").find("missing.qrs: cannot be read"), std::string::npos);
}

TEST_F(CompilerPrograms, ScrambledObjectsUseTheKeyFile)
{
    // The pattern gives neighbouring key bytes different values, wrapping at 256: byte 0 is 1,
    // byte 36 is 253 and byte 37 is 4.
    std::string key(1024, '\0');
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>(i * 7 + 1);
    write("game.key", key);
    write("s.qrs", kGood);
    ASSERT_EQ(run("quoril-cc", "s.qrs --scramble game.key"), 0) << read("stderr");
    std::string object = read("s.qro");
    ASSERT_GE(object.size(), 16u);
    EXPECT_EQ(object.substr(0, 16), std::string(runtime::kScrambledObjectMagic, 16));
    runtime::ScrambleKey k;
    ASSERT_TRUE(runtime::scrambleKeyFromBytes({reinterpret_cast<const uint8_t*>(key.data()), key.size()}, k));
    // Reading the object back with the same key shows that the tool and the runtime agree on the
    // scrambling, beyond the plain header checked above.
    auto image = runtime::parseObject({reinterpret_cast<const uint8_t*>(object.data()), object.size()}, k);
    ASSERT_TRUE(image.ok()) << image.problem().text();
    // The entry is an offset into the code, and $main is the only function, so it starts at 0.
    EXPECT_EQ(image->entry, 0u);
    EXPECT_EQ(run("quoril-cc", "s.qrs --scramble short.key"), 1);
}

TEST_F(CompilerPrograms, QuorilCompileWritesWhereTheLoaderLooks)
{
    // A source beside the data folders compiles into the folder that holds
    // its object, else into "scenario"; a source inside a data folder
    // compiles next to itself. The exit status is the completion notice.
    write("game/start.txt", kGood);
    write("game/other.qrs", kGood);
    // The content is a placeholder; it is the presence of other.qro that makes scenario2 the
    // target. The .keep file below makes a scenario folder exist as well, so the choice is a real
    // one.
    write("game/scenario2/other.qro", "old");
    write("game/scenario/.keep", "");
    write("loose/scenario3/inner.qrs", kGood);
    EXPECT_EQ(run("QuorilCompile", "/f /t /d /txt /s" + path("game/start.txt")), 0) << read("stderr");
    EXPECT_TRUE(fs::exists(path("game/scenario/start.qro")));
    EXPECT_EQ(run("QuorilCompile", "/f /t /d /txt /s" + path("game/other.qrs")), 0);
    // The placeholder must have been replaced, and no second copy may appear in scenario.
    EXPECT_NE(read("game/scenario2/other.qro"), "old");
    EXPECT_FALSE(fs::exists(path("game/scenario/other.qro")));
    EXPECT_EQ(run("QuorilCompile", "/f /t /d /txt /s" + path("loose/scenario3/inner.qrs")), 0);
    EXPECT_TRUE(fs::exists(path("loose/scenario3/inner.qro")));

    // The same source now fails, so the object from the first run must survive unchanged.
    write("game/start.txt", kBad);
    std::string before = read("game/scenario/start.qro");
    EXPECT_EQ(run("QuorilCompile", "/f /t /d /txt /s" + path("game/start.txt")), 1);
    EXPECT_EQ(read("game/scenario/start.qro"), before);
    EXPECT_NE(read("stderr").find("start.txt:2:5:"), std::string::npos);
    EXPECT_EQ(run("QuorilCompile", "/f /t"), 1);
}

} // namespace
