// quoril-run's system-call list and its debug log in the data folder, run
// end to end.
#include "calls_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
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
    EXPECT_TRUE(has("0x58B31737 Sprites sprite_release placeholder"));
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
