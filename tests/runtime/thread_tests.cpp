// Script threads and events: starting and ending, owners, redirects, exit
// functions, numbering and event delivery, on the stepped clock.
#include "script_fixture.h"

using namespace quoril;
using quoril::testing::anyContains;
using quoril::testing::ScriptFixture;
using quoril::testing::withHashes;

namespace {

// System calls used by the fixtures.
constexpr const char* kStartOwned = "0xAE497F1A";
constexpr const char* kEnd = "0x4EF903F3";
constexpr const char* kWait = "0xCF35F0E3";

class ThreadTest : public ScriptFixture {
protected:
    bool exists(int32_t number) { return rt().threads().find(number) != nullptr; }
};

} // namespace

TEST_F(ThreadTest, ChildrenEndInTheCycleTheirStarterEnds)
{
    addObject("t", withHashes(std::string(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$a@GLOBAL}
    sys )") + kStartOwned + R"( 1
    put.i @a@GLOBAL
    push.i -1
    sys.drop )" + kWait + R"( 1
    ret
.function $a@GLOBAL
    push.i {$b@GLOBAL}
    sys )" + kStartOwned + R"( 1
    put.i @b@GLOBAL
    push.i 5
    sys.drop )" + kWait + R"( 1
    ret
.function $b@GLOBAL
    push.i -1
    sys.drop )" + kWait + R"( 1
    ret
)"));
    start("t");
    cycle(); // main starts A
    cycle(); // A starts B and waits
    int32_t a = globalInt("@a@GLOBAL"), b = globalInt("@b@GLOBAL");
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    cycle(1);
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(exists(b));
    cycle(10); // A's wait ends and A returns
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b)) << "B ends in the same cycle as its starter";
    EXPECT_TRUE(exists(0));
}

TEST_F(ThreadTest, EndingItselfRunsRedirectsThenTheExitFunction)
{
    // A thread other than the main one ends itself (the main thread cannot:
    // the call without argument means thread 0 there).
    addObject("t", withHashes(std::string(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$child@GLOBAL}
    sys 0xF2F9DAA8 1
    put.i @child@GLOBAL
idle:
    push.i 1000
    sys.drop 0xCF35F0E3 1
    jmp idle
.function $child@GLOBAL
    push.i {$bye@GLOBAL}
    sys.drop 0x461EA516 1
    call.drop $inner@GLOBAL 0
    ret
.function $inner@GLOBAL
    redirect cleanup
    sys.drop )") + kEnd + R"( 0
    push.i 1
    put.i @afterEnd@GLOBAL
    ret
cleanup:
    load.i ++@cleanups@GLOBAL
    pop
    ret
.function $bye@GLOBAL
    load.i ++@byes@GLOBAL
    pop
    ret
)"));
    start("t");
    cycle(); // the main thread starts the child, which runs from the next cycle
    int32_t child = globalInt("@child@GLOBAL");
    ASSERT_TRUE(exists(child));
    cycle();
    EXPECT_EQ(global("@afterEnd@GLOBAL"), nullptr) << "no further instruction in the slice";
    EXPECT_EQ(global("@cleanups@GLOBAL"), nullptr);
    cycle();
    EXPECT_EQ(globalInt("@cleanups@GLOBAL"), 1) << "redirects run in the next cycle";
    EXPECT_EQ(global("@byes@GLOBAL"), nullptr);
    cycle();
    cycle();
    EXPECT_EQ(globalInt("@byes@GLOBAL"), 1) << "then the exit function";
    EXPECT_EQ(global("@afterEnd@GLOBAL"), nullptr);
    for (int i = 0; i < 3 && exists(child); ++i)
        cycle();
    EXPECT_FALSE(exists(child)) << "then the thread is freed";
    EXPECT_TRUE(exists(0)) << "and the main thread runs on";
}

TEST_F(ThreadTest, EndingThreadZeroIsRefused)
{
    // Explicitly, and as "the current thread" from the main thread: both
    // report, give 0 and leave the main thread running.
    for (const char* call : {"push.i 0\n    sys ", "sys "}) {
        SCOPED_TRACE(call);
        host().dialogs().clearShown();
        rt().releaseAll();
        runSource(std::string(".entry main\n.function $main@GLOBAL\nmain:\n    ") + call + kEnd +
            (call[0] == 'p' ? " 1" : " 0") + "\n    put.i @result@GLOBAL\n    push.i 1\n    put.i @r@GLOBAL\n    ret\n");
        EXPECT_TRUE(anyContains(boxes(), "thread(0)の終了には$system_end()を使用してください"));
        EXPECT_EQ(globalInt("@result@GLOBAL"), 0);
        EXPECT_EQ(globalInt("@r@GLOBAL"), 1);
    }
}

TEST_F(ThreadTest, EventReachesEveryHandlerThreadWithItsArguments)
{
    // Three threads each register a handler; main raises with two arguments.
    addObject("t", withHashes(std::string(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$worker@GLOBAL}
    sys.drop 0xF2F9DAA8 1
    push.i {$worker@GLOBAL}
    sys.drop 0xF2F9DAA8 1
    push.i {$worker@GLOBAL}
    sys.drop 0xF2F9DAA8 1
    push.i 3
    sys.drop )") + kWait + R"( 1
    push.s "b"
    push.i 7
    push.s "ping"
    sys 0x76EE6C90 3
    put.i @raiseResult@GLOBAL
    push.i 3
    sys.drop )" + kWait + R"( 1
    ret
.function $worker@GLOBAL
    push.i {$onPing@GLOBAL}
    push.s "ping"
    sys.drop 0x078A756E 2
    push.i -1
    sys.drop )" + kWait + R"( 1
    ret
.function $onPing@GLOBAL
    params int string
    load.i ++@calls@GLOBAL
    pop
    load.i _n:-1
    load.i _x:-2
    add.i
    set.add.i @sum@GLOBAL
    pop
    load.s _s:-3
    put.add.s @texts@GLOBAL
    ret
)"));
    start("t");
    for (int i = 0; i < 10 && !global("@raiseResult@GLOBAL"); ++i)
        cycle(1);
    for (int i = 0; i < 3; ++i)
        cycle(0);
    EXPECT_EQ(globalInt("@raiseResult@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@calls@GLOBAL"), 3);
    EXPECT_EQ(globalInt("@sum@GLOBAL"), 3 * (7 + 2)) << "each handler sees the two arguments and the count 2";
    EXPECT_EQ(globalText("@texts@GLOBAL"), "bbb");
    EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0]);
}

TEST_F(ThreadTest, PermanentHandlersSurviveTheReset)
{
    addObject("t", withHashes(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$h@GLOBAL}
    push.s "e"
    sys.drop 0x078A756E 2
    push.i -1
    sys.drop 0xCF35F0E3 1
    ret
.function $h@GLOBAL
    ret
)"));
    // The global initialisation registers one handler and ends.
    rt().setInitRunning(true);
    start("t");
    cycle();
    rt().threads().requestEnd(*rt().threads().main());
    while (cycle() == runtime::kRunContinue) {
    }
    rt().events().makeAllPermanent();
    rt().setInitRunning(false);
    ASSERT_EQ(rt().events().count(), 1u) << "the init thread's end keeps its handlers";
    // The game registers another one; the game reset removes only that.
    start("t");
    cycle();
    ASSERT_EQ(rt().events().count(), 2u);
    rt().events().releaseNonPermanent();
    ASSERT_EQ(rt().events().count(), 1u);
    EXPECT_TRUE(rt().events().records().front().permanent);
}

TEST_F(ThreadTest, AutomaticNumbersSkipReservedAndLiveNumbers)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 50; ++i) {
        runtime::ScriptThread& t = rt().threads().create();
        EXPECT_NE(t.number, 0);
        EXPECT_NE(t.number, -1);
        EXPECT_NE(t.number, -2);
        EXPECT_TRUE(seen.insert(t.number).second);
    }
}

TEST_F(ThreadTest, RaiseInOneThreadStartsEveryHandlerThere)
{
    addObject("t", withHashes(std::string(R"(
.entry main
.function $main@GLOBAL
main:
    push.i {$first@GLOBAL}
    push.s "e"
    sys.drop 0x078A756E 2
    push.i {$second@GLOBAL}
    push.s "e"
    sys.drop 0x1295BBDA 2
    push.i {$idle@GLOBAL}
    sys 0xF2F9DAA8 1
    put.i @idle@GLOBAL
    push.i 1
    sys.drop )") + kWait + R"( 1
    push.s "e"
    load.i @idle@GLOBAL
    sys.drop 0x29F1AC40 2
    push.i 5
    sys.drop )" + kWait + R"( 1
    ret
.function $idle@GLOBAL
    push.i -1
    sys.drop )" + kWait + R"( 1
    ret
.function $first@GLOBAL
    push.s "1"
    put.add.s @order@GLOBAL
    push.i 0
    sys 0x9FB53FBE 1
    put.i @mainExists@GLOBAL
    ret
.function $second@GLOBAL
    push.s "2"
    put.add.s @order@GLOBAL
    ret
)"));
    start("t");
    for (int i = 0; i < 6; ++i)
        cycle(1);
    // The list is walked from its end and each handler becomes the new
    // innermost call, so the handlers run in list order: the one added at
    // the front first.
    EXPECT_EQ(globalText("@order@GLOBAL"), "21");
    EXPECT_EQ(globalInt("@mainExists@GLOBAL"), 1);
}

TEST_F(ThreadTest, NativeCallRunsWhenTheThreadNextRuns)
{
    addObject("t", R"(
.entry main
.function $main@GLOBAL
main:
    push.i 10
    sys.drop 0xCF35F0E3 1
    put.i @got@GLOBAL
    ret
.function $poll@GLOBAL
    params int int
    load.i _a:-2
    load.i _b:-3
    sub.i
    ret
)");
    start("t");
    cycle();
    runtime::ScriptThread& t = *rt().threads().main();
    // The arguments go on the stack first argument last, as a call pushes them.
    t.stack.ensure(t.current().top + 2);
    t.stack[t.current().top++] = runtime::ScriptValue::makeInt(3);
    t.stack[t.current().top++] = runtime::ScriptValue::makeInt(10);
    runtime::CodeAddress poll = rt().objects().FindFunction(base::nameHash("$poll@GLOBAL"), nullptr);
    ASSERT_TRUE(poll);
    rt().interpreter().callFromNative(t, poll, 2, 0);
    cycle(1);
    // The function ran as a call of the waiting frame: its result (the first
    // argument minus the second) is on that frame's stack.
    EXPECT_EQ(t.depth, 0);
    EXPECT_EQ(t.stack[t.current().top - 1].i, 7);
    EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0]);
}

TEST_F(ThreadTest, AnEndingThreadMeetsItsOutermostReturnAgain)
{
    addObject("t", R"(
.entry main
.function $main@GLOBAL
main:
    ret
    push.i 1
    put.i @pastTheReturn@GLOBAL
    ret
)");
    start("t");
    runtime::ScriptThread& t = *rt().threads().main();
    const uint8_t* ret = t.current().position;
    t.state = runtime::kThreadRedirectsDone; // an ending thread that has not been moved on yet
    rt().interpreter().runSlice(t);
    EXPECT_EQ(t.frames[0].position, ret) << "the return is met again, nothing after it runs";
    rt().interpreter().runSlice(t);
    EXPECT_EQ(global("@pastTheReturn@GLOBAL"), nullptr);
}
