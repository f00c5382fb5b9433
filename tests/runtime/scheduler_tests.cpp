// The scheduling cycle on the stepped clock: frame pacing and dropping,
// waits, button handlers, skip modes and the game speed.
#include "script_fixture.h"

#include "runtime/read_marks.h"

#include <deque>
#include <set>

using namespace quoril;
using quoril::testing::ScriptFixture;
using quoril::testing::withHashes;

namespace {

// Counts presented frames, hands out the presses a test queues and answers
// the line markers' read marks: the three services the cycle tests need.
class FakeHost final : public runtime::FramePresenter, public runtime::InputSource, public runtime::ReadMarks {
public:
    int presented = 0;
    std::deque<bool> readLines; // answers for the next line markers; unread after them
    std::deque<std::pair<int, int32_t>> presses; // code, game time

    void presentFrame() override { ++presented; }
    // Hands out the first queued press of this button made at or after since and removes it, so no
    // press is delivered twice. Older presses are passed over but stay queued. As 0 means no
    // press, a test must queue presses with a nonzero game time.
    int32_t takePress(int code, int32_t since) override
    {
        for (auto it = presses.begin(); it != presses.end(); ++it) {
            if (it->first == code && it->second >= since) {
                int32_t t = it->second;
                presses.erase(it);
                return t;
            }
        }
        return 0;
    }
    std::set<std::string> unmarked; // objects without a read-mark record
    // A null result stands for an object without a record. Otherwise any non-null pointer will do,
    // since lineAlreadyRead ignores its frame and answers from the queue.
    void* attach(const std::string& name, int32_t) override { return unmarked.count(name) ? nullptr : this; }
    bool lineAlreadyRead(const runtime::ScriptFrame&) override
    {
        if (readLines.empty())
            return false;
        bool read = readLines.front();
        readLines.pop_front();
        return read;
    }
};

class SchedulerTest : public ScriptFixture {
protected:
    SchedulerTest()
    {
        rt().scheduler().services().presenter.set(&m_fake);
        rt().scheduler().services().input.set(&m_fake);
        rt().readMarks().set(&m_fake);
    }
    // m_fake is destroyed before the base fixture, whose runtime would otherwise keep pointers to
    // a dead object. The services are therefore detached here, while both still exist.
    ~SchedulerTest() override
    {
        rt().scheduler().services().presenter.set(nullptr);
        rt().scheduler().services().input.set(nullptr);
        rt().readMarks().set(nullptr);
    }
    runtime::Scheduler& sched() { return rt().scheduler(); }
    FakeHost m_fake;
};

// The 5 ms wait is shorter than the 12 ms steps used with it, and the loop never returns, so the
// thread stays alive for as long as a test keeps cycling.
constexpr const char* kWaitInALoop = R"(
.entry main
.function $main@GLOBAL
main:
    push.i 5
    sys.drop 0xCF35F0E3 1
    jmp main
)";

} // namespace

TEST_F(SchedulerTest, FramesAreDueEvery12MsByDefault)
{
    // The forced frame starts the interval: 11 ms later nothing is due, and at 12 ms the next
    // frame is. This fits the limit of 80 checked below, as 1000 / 80 is 12 in whole milliseconds.
    EXPECT_TRUE(sched().frameDue(true));
    host().clock().advance(11);
    EXPECT_FALSE(sched().frameDue(false));
    host().clock().advance(1);
    EXPECT_TRUE(sched().frameDue(false));
    EXPECT_TRUE(sched().frameDue(true)) << "a forced frame is always due";
    EXPECT_EQ(sched().maxFps(), 80);
}

TEST_F(SchedulerTest, AggressiveSkipPresentsEverySecondFrame)
{
    m_settings.game["AGGSKIP"] = 1;
    addObject("t", kWaitInALoop);
    start("t");
    sched().SetSkipMode(4);
    for (int i = 0; i < 10; ++i)
        cycle(12);
    // Dropped frames still count: ten cycles raise the counter to 10 but present 5. The four
    // cycles after skipping ends present one each, which makes 9.
    EXPECT_EQ(sched().frameCounter(), 10);
    EXPECT_EQ(m_fake.presented, 5);
    sched().SetSkipMode(0);
    for (int i = 0; i < 4; ++i)
        cycle(12);
    EXPECT_EQ(m_fake.presented, 9) << "without skipping every due frame is presented";
}

TEST_F(SchedulerTest, ZeroWaitWithNoUpdateLetsOthersRunWithoutTime)
{
    m_settings.game["NOUPDATEONWAIT0"] = 1;
    // Main reads the game time before and after its zero wait, while the second thread counts a
    // tick for every 1 ms wait it finishes. Equal times and an unchanged tick count together show
    // that the clock stood still.
    addObject("t", withHashes(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$counter@GLOBAL}
    sys.drop 0xF2F9DAA8 1
    push.i 1
    sys.drop 0xCF35F0E3 1
    sys 0x6584F13E 0
    put.i @before@GLOBAL
    push.i 0
    sys.drop 0xCF35F0E3 1
    sys 0x6584F13E 0
    put.i @after@GLOBAL
    push.i -1
    sys.drop 0xCF35F0E3 1
    ret
.function $counter@GLOBAL
loop:
    load.i ++@ticks@GLOBAL
    pop
    push.i 1
    sys.drop 0xCF35F0E3 1
    jmp loop
)"));
    start("t");
    int frames = 0;
    // frames is sampled before each cycle, so it ends up as the count from before the cycle that
    // set @before. The limit of four turns a script that never gets there into a failure and not
    // an endless loop.
    for (int i = 0; i < 4 && !global("@before@GLOBAL"); ++i) {
        frames = m_fake.presented;
        cycle(20);
    }
    // The cycle that read @before also started the zero wait: it drew no frame.
    EXPECT_TRUE(sched().noUpdate());
    EXPECT_EQ(m_fake.presented, frames) << "no frame while no-update is on";
    int ticks = globalInt("@ticks@GLOBAL");
    cycle(50); // every thread runs one slice; game time stands still
    EXPECT_EQ(globalInt("@after@GLOBAL"), globalInt("@before@GLOBAL"));
    EXPECT_EQ(globalInt("@ticks@GLOBAL"), ticks) << "timed waits of others do not end without time";
    EXPECT_FALSE(sched().noUpdate()) << "finishing the zero wait switches no-update off";
}

TEST_F(SchedulerTest, EndlessWaitEndsOnlyWhenTheThreadIsAskedToEnd)
{
    // Main keeps the sleeper's thread number in @n, asks it to end after 100 ms, and then waits
    // endlessly itself. @woke would be set only if the sleeper ran on past its own wait.
    addObject("t", withHashes(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$sleeper@GLOBAL}
    sys 0xF2F9DAA8 1
    put.i @n@GLOBAL
    push.i 100
    sys.drop 0xCF35F0E3 1
    load.i @n@GLOBAL
    sys.drop 0x4EF903F3 1
    push.i -1
    sys.drop 0xCF35F0E3 1
    ret
.function $sleeper@GLOBAL
    push.i -1
    sys.drop 0xCF35F0E3 1
    push.i 1
    put.i @woke@GLOBAL
    ret
)"));
    start("t");
    cycle();
    int32_t n = globalInt("@n@GLOBAL");
    // Five steps of 19 ms come to 95, just short of main's 100 ms wait, so the sleeper must still
    // exist. The 40 ms that follow pass the deadline and leave further cycles for the thread to go
    // away.
    for (int i = 0; i < 5; ++i)
        cycle(19);
    EXPECT_NE(rt().threads().find(n), nullptr);
    EXPECT_EQ(global("@woke@GLOBAL"), nullptr);
    for (int i = 0; i < 4; ++i)
        cycle(10);
    EXPECT_EQ(rt().threads().find(n), nullptr);
    EXPECT_EQ(global("@woke@GLOBAL"), nullptr) << "ending a thread does not resume it past the wait";
}

TEST_F(SchedulerTest, ChainedWaitsStayOnSchedule)
{
    // Each step passes a length and the time to count from, and gets back its planned end, not the
    // time it really woke. Feeding @t1 into the second step is what keeps a late cycle from adding
    // up.
    addObject("t", R"(
.entry main
.function $main@GLOBAL
main:
    push.i 100
    load.i @t0@GLOBAL
    sys 0xFF75CD29 2
    put.i @t1@GLOBAL
    push.i 100
    load.i @t1@GLOBAL
    sys 0xFF75CD29 2
    put.i @t2@GLOBAL
    ret
)");
    host().clock().set(5000);
    int32_t t0 = sched().GameTime();
    // Has to be stored before the script starts, because its first step reads @t0 as the time to
    // count from.
    rt().StoreVariable(runtime::ScriptValue::makeInt(t0), base::nameHash("@t0@GLOBAL"), runtime::kClassGlobal, nullptr);
    start("t");
    cycle();
    cycle(60);
    cycle(47); // late: the first step ends 7 ms after its deadline
    EXPECT_EQ(globalInt("@t1@GLOBAL"), t0 + 100);
    EXPECT_EQ(sched().cycleGameTime(), t0 + 107);
    // 60 + 47 + 90 is 197, still short of the second deadline at 200; the next 3 ms reach it.
    // Counted from the late wake-up at 107, the step would last until 207.
    cycle(90);
    EXPECT_EQ(global("@t2@GLOBAL"), nullptr);
    cycle(3);
    EXPECT_EQ(globalInt("@t2@GLOBAL"), t0 + 200) << "the second step ends on schedule";
}

TEST_F(SchedulerTest, LeftClickJumpsToTheHandlerInEveryThread)
{
    // Both threads install their own left handler and add to the same counter, so 2 means each one
    // jumped. The handlers end in an endless wait, which keeps main alive for the checks on its
    // state.
    addObject("t", withHashes(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$other@GLOBAL}
    sys.drop 0xF2F9DAA8 1
    on.left clicked
    on.right rightClicked
    push.i -1
    sys.drop 0xCF35F0E3 1
    ret
clicked:
    load.i ++@clicks@GLOBAL
    pop
    push.i -1
    sys.drop 0xCF35F0E3 1
    ret
rightClicked:
    push.i 1
    put.i @wrong@GLOBAL
    ret
.function $other@GLOBAL
    on.left otherClicked
    push.i -1
    sys.drop 0xCF35F0E3 1
    ret
otherClicked:
    load.i ++@clicks@GLOBAL
    pop
    push.i -1
    sys.drop 0xCF35F0E3 1
    ret
)"));
    start("t");
    cycle();
    cycle(1);
    // Stamped with the current game time, because takePress passes over presses older than the
    // time it is asked for.
    m_fake.presses.push_back({runtime::InputCode::kLeftButton, sched().GameTime()});
    cycle(1);
    cycle(1);
    EXPECT_EQ(globalInt("@clicks@GLOBAL"), 2);
    runtime::ScriptThread* main = rt().threads().find(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->current().rightHandler, nullptr) << "the jump clears the frame's other handlers";
    EXPECT_EQ(main->leftFlag, 0);
    EXPECT_EQ(global("@wrong@GLOBAL"), nullptr);
}

TEST_F(SchedulerTest, ReadSkipStopsAtAnUnreadLine)
{
    addObject("t", R"(
.entry main
.function $main@GLOBAL
main:
    line 1
    push.i 1000
    sys.drop 0xCF35F0E3 1
    push.i 1
    put.i @first@GLOBAL
    line 2
    push.i 1000
    sys.drop 0xCF35F0E3 1
    push.i 1
    put.i @second@GLOBAL
    ret
)");
    sched().SetSkipMode(2);
    m_fake.readLines = {true, false};
    start("t");
    cycle();
    cycle(1);
    EXPECT_EQ(globalInt("@first@GLOBAL"), 1) << "a read line's wait ends at once";
    cycle(1);
    cycle(1);
    EXPECT_FALSE(sched().modes().readSkip) << "an unread line switches read-skip off";
    EXPECT_EQ(global("@second@GLOBAL"), nullptr);
}

// A line of an object without read marks leaves the already-read flag to
// the text of its callers (read skipping goes on through a helper the story
// calls); as the thread's only frame it clears the flag.
TEST_F(SchedulerTest, LinesOfAnObjectWithoutReadMarksLeaveTheFlagToTheCallers)
{
    // The runtime asks with the upper-case file name, although the objects are added as h and u.
    m_fake.unmarked = {"H.QRO", "U.QRO"};
    const char* waitLine = R"(
    line 7
    push.i 1000
    sys.drop 0xCF35F0E3 1
    push.i 1
    put.i @waited@GLOBAL
    ret
)";
    addObject("h", std::string(".function $helper@GLOBAL\n") + waitLine);
    addObject("u", std::string(".entry main\n.function $main@GLOBAL\nmain:\n") + waitLine);
    addObject("t", R"(
.entry main
.function $main@GLOBAL
main:
    line 1
    call.drop $helper@GLOBAL 0
    ret
)");
    // Loaded up front because t calls $helper, which is defined in h and not in t itself.
    ASSERT_NE(rt().objects().GetScriptObject("h"), nullptr);
    struct Case {
        const char* object;
        bool skipsOn;
    } const cases[] = {{"t", true}, {"u", false}};
    for (const Case& c : cases) {
        // Clears just the threads and globals, so that @waited from the first case cannot pass for
        // the second one's result.
        rt().threads().freeAll();
        rt().globals().clear();
        sched().SetSkipMode(2);
        sched().modes().alreadyRead = true;
        m_fake.readLines = {true};
        start(c.object);
        cycle();
        cycle(1);
        cycle(1);
        EXPECT_EQ(sched().modes().readSkip, c.skipsOn) << c.object;
        EXPECT_EQ(global("@waited@GLOBAL") != nullptr, c.skipsOn) << c.object;
    }
}

TEST_F(SchedulerTest, SkipModesAndSpeed)
{
    sched().SetSkipMode(1);
    EXPECT_TRUE(sched().modes().forceSkip) << "mode 1 is force-skip without the fast-mode preference";
    m_settings.user["FastModeFlg_AR"] = 1;
    // With the preference on, mode 1 selects read-skip instead. A separate scheduler keeps the
    // force-skip already set on the first one out of this check.
    runtime::Scheduler fresh(rt());
    fresh.SetSkipMode(1);
    EXPECT_TRUE(fresh.modes().readSkip);
    sched().SetSkipMode(6);
    EXPECT_TRUE(sched().modes().choiceSkip && sched().IsSkipping());
    // The lock only masks the mode: IsSkipping turns false without SetSkipMode being called.
    sched().modes().skipLock = 1;
    EXPECT_FALSE(sched().IsSkipping()) << "the skip lock stops every mode";
    sched().SetSkipMode(0);
    EXPECT_FALSE(sched().modes().choiceSkip);

    cycle(0);
    int32_t t0 = sched().GameTime();
    // Each factor applies only to time that passes while it is set: 100 ms at 2.0 add 200, 10 ms
    // at 3.0 add 30, and 10 ms at 1.0 add 10, ending at 240. Applying the new factor to all the
    // elapsed time would make the clock jump at each change.
    sched().setSpeed(2.0);
    host().clock().advance(100);
    EXPECT_EQ(sched().GameTime(), t0 + 200);
    cycle(0);
    sched().setSpeed(3.0);
    EXPECT_EQ(sched().GameTime(), t0 + 200) << "changing the factor never makes time jump";
    host().clock().advance(10);
    EXPECT_EQ(sched().GameTime(), t0 + 230);
    cycle(0);
    sched().setSpeed(1.0);
    host().clock().advance(10);
    EXPECT_EQ(sched().GameTime(), t0 + 240);
}
