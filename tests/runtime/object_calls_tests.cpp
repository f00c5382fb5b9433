// Object calls and jumps, restarts and the end-program call.
#include "calls_fixture.h"
#include "sound/restart_sound_calls.h"

#include <cstdio>

using namespace quoril;
using quoril::testing::CallsFixture;

namespace {

// The restart that may keep the sound is the sound channels'; the engine
// binds it, and so does this fixture.
class ObjectCallsTest : public CallsFixture {
protected:
    // The base class is constructed first, so rt() is ready here, and the extra calls are in the
    // table before a test body runs.
    ObjectCallsTest() { sound::registerRestartSoundCalls(rt().syscalls(), rt()); }
};

// Entry: first parameter x 10 + second parameter.
const char* kSub = ".entry main\n.function $main@GLOBAL\nmain:\n"
                   "    load.i _a:-2\n    push.i 10\n    mul.i\n    load.i _b:-3\n    add.i\n    ret\n";

// No entry; $twice@GLOBAL doubles its parameter.
const char* kLib = ".entry none\n.function $twice@GLOBAL\n"
                   "    load.i _n:-2\n    push.i 2\n    mul.i\n    ret\n";

// Entry: stores its parameters and their count.
const char* kNext = ".entry main\n.function $main@GLOBAL\nmain:\n"
                    "    load.i _argc:-1\n    put.i @argc@GLOBAL\n"
                    "    load.i _a:-2\n    put.i @got@GLOBAL\n"
                    "    load.s _b:-3\n    put.s @text@GLOBAL\n    ret\n";

// Formats a hash as an operand for script source. "0x", eight digits and the closing zero take 11
// of the 16 bytes.
std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Counts the exit sequences instead of carrying one out, so a test can tell one call from none or
// several.
class RecordingShell final : public runtime::ProgramExit {
public:
    void exitSequence() override { ++exits; }
    int exits = 0;
};

} // namespace

// Both call ids must behave alike. Arguments are pushed last first with the object name on top, so
// the callee gets 4 and 2 and returns 4 x 10 + 2 = 42. The 3 after the id counts the name too.
TEST_F(ObjectCallsTest, EntryCallsDeliverTheResultAsTheKeepFlagAsks)
{
    addObject("Sub", kSub);
    for (const char* id : {"0xCD00D280", "0x10DB0A43"}) {
        SCOPED_TRACE(id);
        rt().releaseAll();
        // The 77 and 88 lie beneath the arguments as sentinels. With sys the result is popped
        // first and then 77; with sys.drop 88 must be on top at once. A call that removed too much
        // or too little would put a wrong number in a sentinel global.
        runBody(std::string("push.i 77\npush.i 2\npush.i 4\npush.s \"scenario\\\\Sub.txt\"\nsys ") + id +
            " 3\nput.i @r@GLOBAL\nput.i @sentinel@GLOBAL\n"
            "push.i 88\npush.i 2\npush.i 4\npush.s \"Sub\"\nsys.drop " + id + " 3\nput.i @sentinel2@GLOBAL");
        EXPECT_EQ(globalInt("@r@GLOBAL"), 42);
        EXPECT_EQ(globalInt("@sentinel@GLOBAL"), 77);
        EXPECT_EQ(globalInt("@sentinel2@GLOBAL"), 88);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ObjectCallsTest, FunctionCallsByHashAndByName)
{
    addObject("Lib", kLib);
    // The function is given between the parameter and the object name, as a hash to one call and
    // as text to the other: 21 gives 42 and 8 gives 16. Both results are kept, so 77 comes up only
    // if each call removed exactly its three values.
    runBody("push.i 77\npush.i 21\npush.i " + hex(base::nameHash("$twice@GLOBAL")) +
        "\npush.s \"Lib\"\nsys 0x9627DDC3 3\nput.i @byHash@GLOBAL\n"
        "push.i 8\npush.s \"$twice@GLOBAL\"\npush.s \"Lib\"\nsys 0xEDEFB0B0 3\nput.i @byName@GLOBAL\n"
        "put.i @sentinel@GLOBAL");
    EXPECT_EQ(globalInt("@byHash@GLOBAL"), 42);
    EXPECT_EQ(globalInt("@byName@GLOBAL"), 16);
    EXPECT_EQ(globalInt("@sentinel@GLOBAL"), 77);
    EXPECT_TRUE(boxes().empty());
}

// A failed call still removes its arguments and pushes a 0. Without that 0, the first put.i would
// take the 77 and the script's stack would be out of step from there on.
TEST_F(ObjectCallsTest, AnObjectWithoutEntryIsReportedAndTheCallGivesZero)
{
    addObject("Lib", kLib);
    runBody("push.i 77\npush.i 5\npush.s \"Lib\"\nsys 0xCD00D280 2\nput.i @r@GLOBAL\nput.i @sentinel@GLOBAL");
    EXPECT_EQ(globalInt("@r@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@sentinel@GLOBAL"), 77);
    ASSERT_EQ(boxes().size(), 1u);
    // The message carries the name as the script wrote it, [Lib], not the reduced upper-case form.
    EXPECT_NE(boxes()[0].text.find("[Lib]実行関数が設定されていません。"), std::string::npos);
}

TEST_F(ObjectCallsTest, JumpsResetTheThreadAndStartWithTheRemainingArguments)
{
    addObject("Next", kNext);
    // From inside a nested call: every frame goes, nothing after the jump runs.
    const std::string inner = ".function $inner@GLOBAL\n"
                              "    push.s \"text\"\n    push.i 5\n    push.s \"Next\"\n    sys 0x718EF651 3\n"
                              "    push.i 1\n    put.i @innerAfter@GLOBAL\n    ret\n";
    // The jump is made two levels deep, and neither the rest of $inner nor the rest of the body
    // may run. The object name is used up by the jump, so of three values Next sees two, 5 and
    // "text".
    runBody("push.i 0\ncall.drop $inner@GLOBAL 0\npush.i 1\nput.i @after@GLOBAL", inner);
    EXPECT_EQ(globalInt("@argc@GLOBAL"), 2);
    EXPECT_EQ(globalInt("@got@GLOBAL"), 5);
    EXPECT_EQ(globalText("@text@GLOBAL"), "text");
    EXPECT_EQ(global("@after@GLOBAL"), nullptr);
    EXPECT_EQ(global("@innerAfter@GLOBAL"), nullptr);
    EXPECT_EQ(rt().threads().count(), 0u);

    rt().releaseAll();
    const std::string target = ".function $target@GLOBAL\n"
                               "    load.i _argc:-1\n    put.i @argc@GLOBAL\n    load.i _a:-2\n    put.i @got@GLOBAL\n"
                               "    ret\n";
    // This jump takes a function hash and no object name. The hash is used up, which leaves one
    // argument, the 9.
    runBody("push.i 9\npush.i " + hex(base::nameHash("$target@GLOBAL")) +
            "\nsys.drop 0x1E24E1B6 2\npush.i 1\nput.i @after@GLOBAL",
        target);
    EXPECT_EQ(globalInt("@argc@GLOBAL"), 1);
    EXPECT_EQ(globalInt("@got@GLOBAL"), 9);
    EXPECT_EQ(global("@after@GLOBAL"), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ObjectCallsTest, RestartsEndTheRunningThreadsAndLeaveTheirRequest)
{
    struct Case {
        const char* name;
        const char* body;
        bool ends;
        bool keepSound;
        const char* restartObject;
    };
    // The field ends tells whether the script stops at the call. The argument 1 asks to keep the
    // sound and restarts, while -1 only sets the flag and lets the script go on.
    const Case cases[] = {
        {"restart from an object", "push.s \"Title\"\nsys.drop 0x32530606 1", true, false, "Title"},
        {"restart", "sys.drop 0x3704C919 0", true, false, ""},
        {"restart keeping the sound", "push.i 1\nsys.drop 0x3704C919 1", true, true, ""},
        {"only keep the sound", "push.i -1\nsys.drop 0x3704C919 1", false, true, ""},
    };
    addObject("Title", kSub);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt().releaseAll();
        // These fields are requests left for the shell, so they are put back by hand before each
        // case. Otherwise "Title" from the first case could still be there when the second expects
        // an empty name.
        rt().shell().keepSound = false;
        rt().shell().restartObject.clear();
        // All four cases return kRunStop, even the one that runs to its end, so the return value
        // cannot tell them apart; the @after global does.
        EXPECT_EQ(runBody(std::string(c.body) + "\npush.i 1\nput.i @after@GLOBAL"), runtime::kRunStop);
        EXPECT_EQ(global("@after@GLOBAL") == nullptr, c.ends);
        EXPECT_EQ(rt().shell().keepSound, c.keepSound);
        EXPECT_EQ(rt().shell().restartObject, c.restartObject);
        // A restart must not look like a request to quit, which is what sets this flag in the
        // end-program test.
        EXPECT_FALSE(rt().shell().exitRequested);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ObjectCallsTest, EndProgramRunsTheExitSequenceAndEndsTheRun)
{
    RecordingShell shell;
    rt().shell().services().exit.set(&shell);
    EXPECT_EQ(runBody("sys.drop 0x8D8FB32E 0\npush.i 1\nput.i @after@GLOBAL"), runtime::kRunStop);
    EXPECT_EQ(shell.exits, 1);
    EXPECT_TRUE(rt().shell().exitRequested);
    EXPECT_EQ(global("@after@GLOBAL"), nullptr);
    // The shell is a local object, so it is unregistered before it goes out of scope. The checks
    // above are EXPECT and not ASSERT, so a failure still reaches this line.
    rt().shell().services().exit.set(nullptr);
}
