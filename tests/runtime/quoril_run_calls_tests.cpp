// quoril-run's system-call list and its debug log in the data folder, run
// end to end.
#include "calls_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <chrono>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace quoril;
using quoril::testing::CallsFixture;

namespace {

class QuorilRunTest : public CallsFixture {
protected:
    // Runs quoril-run with `args`; returns its exit status, stdout in `out`.
    int runTool(const std::string& args, std::string& out)
    {
        std::string command = "'" QUORIL_TOOLS_DIR "/quoril-run' " + args + " >'" + (dir() / "stdout").string() +
            "' 2>'" + (dir() / "stderr").string() + "'";
        int status = std::system(command.c_str());
        out = readFile(dir() / "stdout");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace

TEST_F(QuorilRunTest, ListsEverySystemCallSortedWithOwnerNameAndState)
{
    std::string out;
    ASSERT_EQ(runTool("--list-syscalls", out), 0);
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    ASSERT_EQ(all.size(), static_cast<size_t>(runtime::kSyscallCount));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    auto has = [&](const std::string& wanted) { return std::find(all.begin(), all.end(), wanted) != all.end(); };
    EXPECT_TRUE(has("0x959B0A16 General - implemented"));
    EXPECT_TRUE(has("0x6E83677A Values get_variable implemented"));
    EXPECT_TRUE(has("0x3704C919 Channels - implemented"));
    EXPECT_TRUE(has("0x58B31737 Sprites sprite_release implemented"));
    EXPECT_TRUE(has("0x6F5689E4 Movie movie_texture_play placeholder"));
}

TEST_F(QuorilRunTest, HelpPrintsTheUsageOnStandardOutput)
{
    std::string out;
    ASSERT_EQ(runTool("--help", out), 0);
    EXPECT_EQ(out.rfind("usage: quoril-run", 0), 0u) << out;
    EXPECT_EQ(runTool("--frob", out), 2);
    EXPECT_EQ(out, "");
}

TEST_F(QuorilRunTest, DebugOutputGoesToTheDataFolderAndIsEchoedInUtf8)
{
    addObject("start", program("line 2\npush.s \"得点\"\nsys.drop 0xF3679C34 1"));
    std::string out;
    ASSERT_EQ(runTool("--dir '" + dir().string() + "' --echo-log start", out), 0);
    std::string log = base::cp932ToUtf8(readFile(dir() / "debugout.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.substr(6, 1), "_");
    EXPECT_EQ(log.substr(12), "得点 \nstart.qrs(2)\n-------------------\n");
    EXPECT_EQ(out, log) << "the echo is the log line in UTF-8";
}

// A folder with an object, a newer source beside it and an executable
// compiler: quoril-run leaves all three alone unless --compile asks for the
// recompile, which the debug log then names with the source it was given.
TEST_F(QuorilRunTest, RecompilesOnlyWhenAskedTo)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir() / "game");
    addObject("game/start", program("push.i 1\nput.i @ran@GLOBAL"));
    fs::last_write_time(dir() / "game/start.qro", fs::file_time_type::clock::now() - std::chrono::hours(1));
    writeFile("start.txt", "source");
    writeFile("QuorilCompile", "#!/bin/sh\necho \"$@\" > compiled\n");
    fs::permissions(dir() / "QuorilCompile", fs::perms::owner_all);
    std::string out;
    EXPECT_EQ(runTool("--dir '" + (dir() / "game").string() + "' start", out), 0);
    EXPECT_TRUE(fs::exists(dir() / "game/start.qro"));
    EXPECT_FALSE(fs::exists(dir() / "compiled"));

    EXPECT_EQ(runTool("--compile --dir '" + (dir() / "game").string() + "' start", out), 1)
        << "the stale object was deleted and this compiler writes none";
    EXPECT_FALSE(fs::exists(dir() / "game/start.qro"));
    EXPECT_EQ(readFile(dir() / "compiled"), "/f /t /d /txt /s" + (dir() / "start.txt").string() + "\n");
    std::string log = base::cp932ToUtf8(readFile(dir() / "game/debugout.log"));
    EXPECT_NE(log.find("コンパイラ[" + (dir() / "QuorilCompile").string() + "]を起動しました ソース[" +
                  (dir() / "start.txt").string() + "]"),
        std::string::npos)
        << log;
}

// An object that cannot be loaded ends the run with status 1 whatever the
// answer: the retry that fails the same way again is answered Cancel.
TEST_F(QuorilRunTest, AnObjectThatCannotBeLoadedExitsWithOne)
{
    writeFile("damaged.qro", "QuorilObjV1.000");
    std::string out;
    for (const char* answer : {"retry", "cancel"}) {
        for (const char* name : {"missing", "damaged"}) {
            SCOPED_TRACE(std::string(answer) + " " + name);
            EXPECT_EQ(runTool("--answer " + std::string(answer) + " --dir '" + dir().string() + "' " + name, out), 1);
            std::string err = readFile(dir() / "stderr");
            size_t boxes = 0;
            for (size_t at = err.find("の読み込みで失敗しました"); at != std::string::npos;
                 at = err.find("の読み込みで失敗しました", at + 1))
                ++boxes;
            EXPECT_EQ(boxes, std::string(answer) == "retry" ? 2u : 1u) << err;
        }
    }
}

// A key file must be a regular file: a FIFO would block the open for ever.
TEST_F(QuorilRunTest, AKeyFileThatIsNotARegularFileIsRefused)
{
    addObject("start", program("ret"));
    ASSERT_EQ(::mkfifo((dir() / "fifo").c_str(), 0600), 0);
    std::string out;
    EXPECT_EQ(runTool("--key '" + (dir() / "fifo").string() + "' --dir '" + dir().string() + "' start", out), 1);
    EXPECT_NE(readFile(dir() / "stderr").find("fifo"), std::string::npos);
}
