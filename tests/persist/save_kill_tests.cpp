// The program killed (SIGKILL) at random moments while it saves, a hundred
// times: the previous save always reads whole afterwards, and a last run
// loads it and plays on from it.
#include "persist/save_format.h"
#include "save_fixture.h"

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace quoril;
using namespace quoril::testing;

namespace {

// Each game loads slot 1 when there is one and goes on saving into it: a
// kill may land in start-up, in a load or in any save. @id is the number of
// the fresh game that made the save, so a load shows in it.
const char* kSavesForEver = R"(
int #games
int @id
int @n
string[] @words

function $init() {
}

entry function $main() {
    if load_slot(1) == 0 {
        return
    }
    #games += 1
    @id = #games
    @words = new string[16]
    permit_save()
    permit_snapshot()
    while 1 {
        @n += 1
        @words[@n % 16] = "word"
        save_point("kill test")
        save_slot(1)
        wait(1)
    }
}
)";

struct SlotOne {
    bool whole = false;
    int32_t id = 0;
    int32_t n = 0;
};

class KilledWhileSaving : public Saves {
protected:
    SlotOne readSlotOne()
    {
        SlotOne out;
        persist::SaveContents c;
        std::string error;
        out.whole = persist::decodeSave(fileBytes("savedata/quoril_0001.sav"), c, error) == persist::SaveRead::Loaded;
        EXPECT_TRUE(out.whole) << error;
        for (const runtime::ScriptValue& v : c.globals.values()) {
            if (v.hash == base::nameHash("@id@GLOBAL"))
                out.id = v.i;
            if (v.hash == base::nameHash("@n@GLOBAL"))
                out.n = v.i;
        }
        persist::releaseContents(c);
        return out;
    }
    // Runs the game in a child process and kills it after `us` microseconds.
    void runAndKill(int us)
    {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            m_options.maxGameMs = 1000000;
            run();
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(us));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
};

TEST_F(KilledWhileSaving, ThePreviousSaveAlwaysLoads)
{
    settings();
    compiledObject("start", kSavesForEver);
    m_dialogs = platform::HeadlessDialogs(platform::AnswerPolicy::Retry, false);
    // A first save to stand on.
    while (!exists("savedata/quoril_0001.sav"))
        runAndKill(50000);
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> moment(0, 40000);
    for (int i = 0; i < 100; ++i) {
        runAndKill(moment(random));
        SlotOne slot = readSlotOne();
        ASSERT_TRUE(slot.whole) << "after kill " << i;
        ASSERT_GT(slot.n, 0) << "after kill " << i;
    }
    // A last game loads the save and goes on from it.
    SlotOne before = readSlotOne();
    m_options.maxGameMs = 200;
    EXPECT_EQ(run(), 0);
    SlotOne after = readSlotOne();
    EXPECT_EQ(after.id, before.id) << "the game went on from the save";
    EXPECT_GT(after.n, before.n);
}

} // namespace
