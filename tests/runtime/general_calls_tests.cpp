// System-call dispatch and the general calls: keep and drop forms, unknown
// identifiers, waiting calls, numbers, arrays, strings, boxes, debug output
// and host services.
#include "calls_fixture.h"

#include "runtime/call_context.h"
#include "runtime/number_calls.h"
#include "runtime/script_random.h"

#include <cmath>

using namespace quoril;
using quoril::testing::CallsFixture;

namespace {

// The tests here share one pattern: a body pushes its arguments last one first, calls by numeric
// identifier and stores the result in a global, which the test reads after the run. In a push list
// the value nearest the call is therefore the first argument.
class GeneralCallsTest : public CallsFixture {};

// A placeholder identifier of a subsystem that is not built yet, taken over
// by a test handler.
constexpr runtime::SyscallId kBorrowed = runtime::sys::sprite_xmodify_define;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(GeneralCallsTest, KeepFormLeavesOneResultWhereTheFirstArgumentWasAndDropFormLeavesNone)
{
    // 77 and 88 lie below the arguments as sentinels. The keep form takes 5, 9 and 3 and leaves 9,
    // so the next put.i must find 77. The drop form leaves nothing, so the put.i after it finds 88
    // at once. A value too many or too few would end up in a sentinel global.
    runBody("push.i 77\n"
            "push.i 3\npush.i 9\npush.i 5\nsys 0x6CFC884A 3\nput.i @r@GLOBAL\n"
            "put.i @sentinel1@GLOBAL\n"
            "push.i 88\n"
            "push.i 1\npush.i 2\npush.i 3\nsys.drop 0x6CFC884A 3\n"
            "put.i @sentinel2@GLOBAL");
    EXPECT_EQ(globalInt("@r@GLOBAL"), 9);
    EXPECT_EQ(globalInt("@sentinel1@GLOBAL"), 77);
    EXPECT_EQ(globalInt("@sentinel2@GLOBAL"), 88);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(GeneralCallsTest, UnknownIdentifierIsReportedAndCleansUpLikeAnOrdinaryCall)
{
    // An unknown call still removes its arguments and leaves one result in the keep form. That
    // result is the record of the first argument, 10, which was pushed last; without arguments it
    // reads 0. The 77 pushed at the start must come out at the end, which proves the stack level
    // after all three calls.
    runBody("push.i 77\n"
            "push.i 30\npush.i 20\npush.i 10\nsys 0x12345678 3\nput.i @first@GLOBAL\n"
            "sys 0x12345678 0\nput.i @none@GLOBAL\n"
            // Identifier 0 lands on an empty slot of the table: still unknown.
            "push.s \"x\"\nsys.drop 0 1\n"
            "put.i @sentinel@GLOBAL");
    EXPECT_EQ(globalInt("@first@GLOBAL"), 10);
    EXPECT_EQ(globalInt("@none@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@sentinel@GLOBAL"), 77);
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_TRUE(contains(boxes()[0].text, "組み込み関数[12345678]は定義されていません"));
    // Identifier 0 is padded to eight digits in the message.
    EXPECT_TRUE(contains(boxes()[2].text, "組み込み関数[00000000]は定義されていません"));
}

namespace {

// Waits once, then returns the sum of its integer argument and the length
// of its text argument; records what it saw each time.
struct WaitOnce {
    std::vector<std::pair<int32_t, std::string>> seen;
    std::vector<int32_t> gameTimes;

    // self is the pointer that was passed to bind, so it must point to a WaitOnce.
    static void handle(void* self, runtime::CallContext& c)
    {
        auto* w = static_cast<WaitOnce*>(self);
        w->seen.emplace_back(c.argInt(1), std::string(c.argText(2)));
        w->gameTimes.push_back(c.runtime().scheduler().cycleGameTime());
        runtime::ScriptFrame& f = c.thread().current();
        // The frame's own wait field tells the two passes apart: it is 0 on the first pass and -1
        // when the call runs again. The first pass returns without giving a result.
        if (f.waitUntil == 0) {
            c.waitUntil(-1);
            return;
        }
        // The wait is cleared before the result is given, so the frame is not left waiting once
        // the call is complete.
        f.clearWait();
        c.returnInt(c.argInt(1) + static_cast<int32_t>(c.argText(2).size()));
    }
};

} // namespace

TEST_F(GeneralCallsTest, WaitingCallRunsAgainNextCycleWithTheSameArguments)
{
    WaitOnce handler;
    // The script reaches this handler through the number 0x01B4517C, which therefore has to be the
    // value of kBorrowed. The handler object is bound by address and must stay alive for the whole
    // run.
    runtime::SyscallBinder(rt().syscalls(), kBorrowed.owner).bind(kBorrowed, &WaitOnce::handle, &handler);
    m_clock.advance(5);
    runBody("push.i 77\npush.s \"abcd\"\npush.i 40\nsys 0x01B4517C 2\nput.i @r@GLOBAL\nput.i @sentinel@GLOBAL");
    // Two identical entries mean that the arguments stayed on the stack during the wait and were
    // not consumed by the first pass. The result is then 40 + 4 = 44, and the sentinel shows that
    // the arguments were removed exactly once.
    ASSERT_EQ(handler.seen.size(), 2u);
    EXPECT_EQ(handler.seen[0], handler.seen[1]);
    EXPECT_EQ(handler.seen[1], (std::pair<int32_t, std::string>(40, "abcd")));
    EXPECT_EQ(globalInt("@r@GLOBAL"), 44);
    EXPECT_EQ(globalInt("@sentinel@GLOBAL"), 77);
}

namespace {

struct IntCase {
    const char* name;
    const char* body; // leaves its result on the stack
    int32_t expected;
};

struct TextCase {
    const char* name;
    const char* body;
    const char* expected; // UTF-8
};

} // namespace

TEST_F(GeneralCallsTest, StringCallsCountADoubleByteCharacterAsOne)
{
    // The middle call takes text, start and count, with starts counted from 0: start 2 and count 5
    // on three characters leave just the third. A start of -3 is moved to 0 without shortening the
    // count, so count 2 still gives "ab". For the field call, blanks around a field and its quotes
    // are removed, but the blank inside "x y" stays.
    const TextCase texts[] = {
        {"middle of three double-byte characters", "push.i 1\npush.i 1\npush.s \"あいう\"\nsys 0x8AEF9167 3", "い"},
        {"middle runs to the end when fewer remain", "push.i 5\npush.i 2\npush.s \"あいう\"\nsys 0x8AEF9167 3", "う"},
        {"middle from the end is empty", "push.i 1\npush.i 3\npush.s \"あいう\"\nsys 0x8AEF9167 3", ""},
        {"middle of mixed text", "push.i 2\npush.i 1\npush.s \"aあbい\"\nsys 0x8AEF9167 3", "あb"},
        {"middle with a negative start starts at 0", "push.i 2\npush.i -3\npush.s \"abc\"\nsys 0x8AEF9167 3", "ab"},
        {"left", "push.i 2\npush.s \"あいう\"\nsys 0x06906970 2", "あい"},
        {"left longer than the text", "push.i 9\npush.s \"aあ\"\nsys 0x06906970 2", "aあ"},
        {"right", "push.i 2\npush.s \"あいう\"\nsys 0x25401A1F 2", "いう"},
        {"right longer than the text", "push.i 9\npush.s \"aあ\"\nsys 0x25401A1F 2", "aあ"},
        // ア is 83 41 and ソ 83 5C: trail bytes that look like 'A' and '\'.
        {"lower case leaves trail bytes alone", "push.s \"アABCｱ\"\nsys 0xAD74D9AC 1", "アabcｱ"},
        {"upper case leaves full-width letters", "push.s \"aｂcア\"\nsys 0x266A3C79 1", "AｂCア"},
        {"number as text", "push.i -5\nsys 0x6F769889 1", "-5"},
        {"field with quotes and blanks", "push.i 0\npush.s \" \\\"x y\\\" , b ,c\"\nsys 0x3FE05B39 2", "x y"},
        {"inner field trimmed", "push.i 1\npush.s \" \\\"x y\\\" , b ,c\"\nsys 0x3FE05B39 2", "b"},
        {"field past the last", "push.i 3\npush.s \"a,b,c\"\nsys 0x3FE05B39 2", ""},
        {"field keeps double-byte text", "push.i 1\npush.s \"あ, いう \"\nsys 0x3FE05B39 2", "いう"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        // The cases reuse one global, so the state of the case before is dropped first; an old
        // result must not pass for a new one.
        rt().releaseAll();
        runBody(std::string(c.body) + "\nput.s @r@GLOBAL");
        EXPECT_EQ(globalText("@r@GLOBAL"), c.expected);
    }
    // Find takes the text first and counts from 0 in characters: "イ" in "xアイ" is at 2, although
    // its byte offset is 3. Comparisons give the sign of the second argument against the first, so
    // "b" first and "a" second give -1. Wildcards answer -1 for a match and 0 for a mismatch,
    // whereas for find -1 means not found.
    const IntCase ints[] = {
        {"length", "push.s \"aあbい\"\nsys 0xB0C8F550 1", 4},
        {"find ignores case", "push.s \"y\"\npush.s \"XYZ\"\nsys 0x69DB4512 2", 1},
        {"find counts characters", "push.s \"イ\"\npush.s \"xアイ\"\nsys 0x69DB4512 2", 2},
        {"find never matches a trail byte", "push.s \"A\"\npush.s \"ア\"\nsys 0x69DB4512 2", -1},
        {"ABC and abc differ with case", "push.s \"abc\"\npush.s \"ABC\"\nsys 0x5C823701 2", 1},
        {"ABC and abc are equal ignoring case", "push.s \"abc\"\npush.s \"ABC\"\nsys 0x45815F6D 2", 0},
        {"b before a is negative", "push.s \"a\"\npush.s \"b\"\nsys 0x5C823701 2", -1},
        {"wildcard ?", "push.s \"abcd\"\npush.s \"ab?d\"\nsys 0x4F62152A 2", -1},
        {"wildcard * ends with a match", "push.s \"a-anything\"\npush.s \"a*\"\nsys 0x4F62152A 2", -1},
        {"wildcard ignores case", "push.s \"abc\"\npush.s \"ABC\"\nsys 0x4F62152A 2", -1},
        {"wildcard mismatch", "push.s \"abd\"\npush.s \"abc\"\nsys 0x4F62152A 2", 0},
        {"wildcard ? takes a double-byte character", "push.s \"アイ\"\npush.s \"?イ\"\nsys 0x4F62152A 2", -1},
        {"wildcard ? never matches the end", "push.s \"ab?\"\npush.s \"ab\"\nsys 0x4F62152A 2", 0},
        {"wildcard shorter text", "push.s \"abc\"\npush.s \"ab\"\nsys 0x4F62152A 2", 0},
        {"field count", "push.s \"a,b,,c\"\nsys 0x00D696CC 1", 4},
        {"field count of empty text", "push.s \"\"\nsys 0x00D696CC 1", 1},
        {"text to number", "push.s \"  -42abc\"\nsys 0x109CA5DB 1", -42},
        {"text without digits", "push.s \"abc\"\nsys 0x109CA5DB 1", 0},
        {"huge number is clamped", "push.s \"99999999999\"\nsys 0x109CA5DB 1", INT32_MAX},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.name);
        rt().releaseAll();
        runBody(std::string(c.body) + "\nput.i @r@GLOBAL");
        EXPECT_EQ(globalInt("@r@GLOBAL"), c.expected);
    }
    // Starts outside the text, counts that are too long, missing fields and text without digits
    // are ordinary input, so none of the cases may raise a report.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(GeneralCallsTest, NumberCalls)
{
    m_clock.advance(1000);
    // The progress call takes start, duration and end value. Halfway it computes 10000000 x 500 /
    // 1000 = 5000000, with a product of 5,000,000,000 on the way. After the end the result stays
    // at the full 300. A start 50 in the future counts by its distance, 300 x 50 / 100 = 150, and
    // a duration of 0 gives the full value instead of dividing by zero.
    const IntCase cases[] = {
        {"absolute value", "push.i -5\nsys 0x959B0A16 1", 5},
        {"absolute value of the smallest integer wraps", "push.i -2147483648\nsys 0x959B0A16 1", INT32_MIN},
        {"largest", "push.i -1\npush.i 7\npush.i 3\nsys 0x6CFC884A 3", 7},
        {"smallest", "push.i -1\npush.i 7\npush.i 3\nsys 0x3D053317 3", -1},
        // 10,000,000 x 500 does not fit in 32 bits.
        {"progress halfway", "push.i 10000000\npush.i 1000\nsys 0x6584F13E 0\npush.i 500\nsub.i\nsys 0xEE6B328D 3",
            5000000},
        {"progress after the end", "push.i 300\npush.i 100\nsys 0x6584F13E 0\npush.i 900\nsub.i\nsys 0xEE6B328D 3", 300},
        {"progress of a start in the future", "push.i 300\npush.i 100\nsys 0x6584F13E 0\npush.i 50\nadd.i\nsys 0xEE6B328D 3",
            150},
        {"progress without duration", "push.i 300\npush.i 0\npush.i 0\nsys 0xEE6B328D 3", 300},
        {"locale", "sys 0xF66CD6EA 0", 0x0411},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt().releaseAll();
        runBody(std::string(c.body) + "\nput.i @r@GLOBAL");
        EXPECT_EQ(globalInt("@r@GLOBAL"), c.expected);
    }

    // The angles are in degrees: the sine of 30 and the cosine of 60 are 0.5, and the tangent of
    // 45 is 1.
    runBody("push.f 30.0\nsys 0xEE2B6D92 1\nput.f @sin@GLOBAL\n"
            "push.f 60.0\nsys 0x12877048 1\nput.f @cos@GLOBAL\n"
            "push.f 45.0\nsys 0xBDAA8E96 1\nput.f @tan@GLOBAL\n"
            "sys 0xFED7BFE9 0\nput.s @date@GLOBAL\n"
            "sys 0x0D389C2F 0\nput.s @time@GLOBAL\n"
            "sys 0x6584F13E 0\nput.i @now@GLOBAL");
    EXPECT_NEAR(globalFloat("@sin@GLOBAL"), 0.5f, 1e-6);
    EXPECT_NEAR(globalFloat("@cos@GLOBAL"), 0.5f, 1e-6);
    EXPECT_NEAR(globalFloat("@tan@GLOBAL"), 1.0f, 1e-6);
    // The year comes first and has two digits. The date and time are the fixed moment that the log
    // lines elsewhere carry as 121103_1856.
    EXPECT_EQ(globalText("@date@GLOBAL"), "12/11/03");
    EXPECT_EQ(globalText("@time@GLOBAL"), "18:56:07");
    // The call gives the scheduler's time for the cycle, which still reads the same after the run,
    // so exact equality can be expected.
    EXPECT_EQ(globalInt("@now@GLOBAL"), rt().scheduler().cycleGameTime());
}

TEST(LocaleIdentifier, TerritoryThenLanguageThenEnglish)
{
    // These are Windows language identifiers. The encoding after the dot does not matter. en_GB
    // and zh_TW are told apart by territory, fr_CA falls back to the general French value 0x040C,
    // and "C" names no language at all, so it gives English, 0x0409.
    EXPECT_EQ(runtime::localeIdentifier("ja_JP.UTF-8"), 0x0411);
    EXPECT_EQ(runtime::localeIdentifier("en_GB"), 0x0809);
    EXPECT_EQ(runtime::localeIdentifier("fr_CA"), 0x040C);
    EXPECT_EQ(runtime::localeIdentifier("zh_TW"), 0x0404);
    EXPECT_EQ(runtime::localeIdentifier("C"), 0x0409);
}

TEST_F(GeneralCallsTest, RandomNumbersComeFromTheRuntimesOwnGenerator)
{
    // A second generator with the same seed predicts the script's numbers. Its next() calls must
    // come in the same order as the script's draws, one for each draw.
    runtime::ScriptRandom expected(m_environment.seed);
    runBody("push.i 10\nsys 0xC6282F19 1\nput.i @a@GLOBAL\n"
            "push.i -7\nsys 0xC6282F19 1\nput.i @b@GLOBAL\n"
            "push.i 0\nsys 0xC6282F19 1\nput.i @zero@GLOBAL");
    EXPECT_EQ(globalInt("@a@GLOBAL"), expected.next() % 10);
    EXPECT_EQ(globalInt("@b@GLOBAL"), expected.next() % -7);
    // The remainder takes the sign of the dividend, and the generator's numbers are not negative,
    // so a divisor of -7 still gives 0 to 6.
    EXPECT_GE(globalInt("@b@GLOBAL"), 0);
    // A range of 0 gives 0 and a single report instead of a division by zero.
    EXPECT_EQ(globalInt("@zero@GLOBAL"), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(contains(boxes()[0].text, "乱数の種に０が指定されました。"));
}

namespace {

// A seed whose first number is the generator's largest, 32767.
unsigned seedDrawingTheMaximumFirst()
{
    // A fresh generator is made for each seed, so only its first number counts. The loop has no
    // upper limit and relies on some seed starting with the maximum.
    for (unsigned seed = 0;; ++seed)
        if (runtime::ScriptRandom(seed).next() == runtime::ScriptRandom::kMax)
            return seed;
}

class UnitRandomTest : public CallsFixture {
protected:
    // The seed goes in through the base constructor, so it is already in place when the test body
    // runs its first script.
    UnitRandomTest() : CallsFixture(seedDrawingTheMaximumFirst()) {}
};

} // namespace

TEST_F(UnitRandomTest, UnitRandomNeverReachesOne)
{
    runtime::ScriptRandom expected(m_environment.seed);
    // Checks the premise of the test: if the first number were not the maximum, the result below
    // would prove nothing about the upper end.
    ASSERT_EQ(expected.next(), 32767);
    int32_t second = expected.next();
    runBody("sys 0x46B18379 0\nput.f @r@GLOBAL");
    EXPECT_LT(globalFloat("@r@GLOBAL"), 1.0f);
    // 32767 / 32767 would be exactly 1.0, so that draw is thrown away and the second number of the
    // sequence provides the result.
    EXPECT_FLOAT_EQ(globalFloat("@r@GLOBAL"), static_cast<float>(second / 32767.0));
}

TEST_F(GeneralCallsTest, ArrayCopiesAreIndependentOfTheirSource)
{
    // Element 2 of @a is 5 when the copy is made and 9 afterwards, and the copy must still hold 5.
    // The string array repeats this with "あ" and "x" in element 1. The last two calls make a float
    // array without any size and copy the integer 7, which is not an array.
    runBody("push.i 3\nsys 0x96B07AEE 1\nput.ia @a@GLOBAL\n"
            "push.i 5\npush.i 2\neput.i @a@GLOBAL[]\n"
            "load.ia @a@GLOBAL\nsys 0x7FCF3C82 1\nput.ia @copy@GLOBAL\n"
            "push.i 9\npush.i 2\neput.i @a@GLOBAL[]\n"
            "push.i 2\neload.i @copy@GLOBAL[]\nput.i @copied@GLOBAL\n"
            "push.i 2\nsys 0x1F57B724 1\nput.sa @s@GLOBAL\n"
            "push.s \"あ\"\npush.i 1\neput.s @s@GLOBAL[]\n"
            "load.sa @s@GLOBAL\nsys 0x5BBAE511 1\nput.sa @scopy@GLOBAL\n"
            "push.s \"x\"\npush.i 1\neput.s @s@GLOBAL[]\n"
            "push.i 1\neload.s @scopy@GLOBAL[]\nput.s @scopied@GLOBAL\n"
            "sys 0xAAB68E6D 0\nput.fa @f@GLOBAL\n"
            "push.i 7\nsys 0xE2413EF9 1\nput.fa @notarray@GLOBAL");
    EXPECT_EQ(globalInt("@copied@GLOBAL"), 5);
    EXPECT_EQ(globalText("@scopied@GLOBAL"), "あ");
    const runtime::ScriptValue* f = global("@f@GLOBAL");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, runtime::kTypeFloatArray);
    // With no size given, the array has one element.
    EXPECT_EQ(f->a->count(), 1);
    const runtime::ScriptValue* fallback = global("@notarray@GLOBAL");
    ASSERT_NE(fallback, nullptr);
    // Copying a value that is not an array still yields an array of the call's type.
    EXPECT_EQ(fallback->type, runtime::kTypeFloatArray);
}

namespace {

struct BoxCase {
    uint32_t id;
    platform::BoxIcon icon;
    platform::BoxButtons buttons;
    int32_t resultYes; // answering with the first button
};

} // namespace

TEST_F(GeneralCallsTest, MessageBoxesShowTheArgumentTextAndAnswerForTheirButton)
{
    using platform::BoxButtons;
    using platform::BoxIcon;
    // Boxes with a single button answer 0 whatever the policy, while the others answer 1 for their
    // first button and 0 for Cancel. Two of the Question identifiers expect the same Retry and
    // Cancel box.
    const BoxCase cases[] = {
        {0x4D2D4277, BoxIcon::None, BoxButtons::Ok, 0},
        {0x0D141855, BoxIcon::None, BoxButtons::OkCancel, 1},
        {0x693D9729, BoxIcon::None, BoxButtons::YesNo, 1},
        {0xE218BA5F, BoxIcon::None, BoxButtons::RetryCancel, 1},
        {0xD0F4B51A, BoxIcon::Warning, BoxButtons::Ok, 0},
        {0xEDFD552C, BoxIcon::Warning, BoxButtons::OkCancel, 1},
        {0x8DC0D2CD, BoxIcon::Warning, BoxButtons::YesNo, 1},
        {0x67444F84, BoxIcon::Question, BoxButtons::Ok, 0},
        {0x1576CCEC, BoxIcon::Question, BoxButtons::OkCancel, 1},
        {0x5F7FFD3B, BoxIcon::Question, BoxButtons::YesNo, 1},
        {0x253982F4, BoxIcon::Question, BoxButtons::RetryCancel, 1},
        {0x6E7F7FB7, BoxIcon::Question, BoxButtons::RetryCancel, 1},
        {0xDF644F85, BoxIcon::Error, BoxButtons::Ok, 0},
        {0xB5551FDF, BoxIcon::Error, BoxButtons::OkCancel, 1},
        {0x65D3B77C, BoxIcon::Error, BoxButtons::YesNo, 1},
        {0x4020C370, BoxIcon::Error, BoxButtons::RetryCancel, 1},
    };
    for (const auto& c : cases) {
        // Room is needed for 0x, eight digits and the terminating zero, 11 characters in all. The
        // text serves both as the trace label and as the call's operand in the script.
        char id[16];
        std::snprintf(id, sizeof id, "0x%08X", c.id);
        SCOPED_TRACE(id);
        for (auto policy : {platform::AnswerPolicy::Retry, platform::AnswerPolicy::Cancel}) {
            m_dialogs.setPolicy(policy);
            m_dialogs.clearShown();
            rt().releaseAll();
            // A box switches the skip modes off, so the mode is set again for each run.
            rt().scheduler().modes().forceSkip = true;
            runBody(std::string("push.i 1\nload.ia @arr@GLOBAL\npush.f 1.5\npush.i 3\npush.s \"名前\"\nsys ") + id +
                " 5\nput.i @r@GLOBAL");
            ASSERT_EQ(boxes().size(), 1u);
            // The arguments are printed first to last with a blank after each one, including the
            // last. Floats get six decimals, and an array is shown by its type only. @arr was
            // never assigned, yet load.ia makes it count as an integer array.
            EXPECT_EQ(boxes()[0].text, "名前 3 1.500000 [INT_ARRAY] 1 ");
            EXPECT_EQ(boxes()[0].icon, c.icon);
            EXPECT_EQ(boxes()[0].buttons, c.buttons);
            EXPECT_EQ(globalInt("@r@GLOBAL"), policy == platform::AnswerPolicy::Retry ? c.resultYes : 0);
            EXPECT_FALSE(rt().scheduler().modes().forceSkip) << "skip modes go off before a box";
        }
    }
}

TEST_F(GeneralCallsTest, ErrorBoxesAreLoggedAndSilentInReleaseMode)
{
    runBody("line 7\npush.s \"bad\"\nsys 0xB5551FDF 1\nput.i @r@GLOBAL");
    EXPECT_EQ(globalInt("@r@GLOBAL"), 1);
    EXPECT_EQ(boxes().size(), 1u);
    // A log entry consists of the box text, the source name with its line, and a dashed line that
    // closes it.
    EXPECT_TRUE(contains(logText(), "121103_1856 bad \ntest.qrs(7)\n-------------------\n"));

    // The first half has written this file, so it is removed here; if it exists at the end,
    // release mode must have written it.
    std::filesystem::remove(dir() / "debugout.log");
    m_dialogs.clearShown();
    rt().releaseAll();
    rt().setReleaseMode(true);
    runBody("push.s \"bad\"\nsys 0xB5551FDF 1\nput.i @okCancel@GLOBAL\n"
            "push.s \"bad\"\nsys 0xDF644F85 1\nput.i @ok@GLOBAL\n"
            "push.s \"fine\"\nsys 0x0D141855 1\nput.i @plain@GLOBAL");
    // A silenced box answers as if its first button had been pressed, which is 1 for OK and Cancel
    // and 0 for a lone OK, so scripts go on the same way without the box.
    EXPECT_EQ(globalInt("@okCancel@GLOBAL"), 1);
    EXPECT_EQ(globalInt("@ok@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@plain@GLOBAL"), 1);
    ASSERT_EQ(boxes().size(), 1u) << "only the box without error icon is shown";
    EXPECT_EQ(boxes()[0].text, "fine ");
    EXPECT_FALSE(std::filesystem::exists(dir() / "debugout.log"));
}

TEST_F(GeneralCallsTest, DebugOutputNamesTheCallChainInLowerCaseWithSourceNames)
{
    addObject("Title", ".entry main\n.function $main@GLOBAL\nmain:\n    line 40\n"
                       "    push.i 5\n    push.s \"score\"\n    sys.drop 0xF3679C34 2\n    ret\n");
    runBody("line 12\npush.s \"Title\"\nsys.drop 0xCD00D280 1");
    EXPECT_EQ(logText(), "121103_1856 score 5 \ntitle.qrs(40)\ntest.qrs(12)\n-------------------\n");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(GeneralCallsTest, DebugBoxAndTheReportAfterItShareTheClipboard)
{
    // The debug box puts its text on the clipboard, the first unknown call appends its report and
    // the second replaces everything, so only the third box's text is left.
    runBody("line 3\npush.s \"debug text\"\nsys.drop 0xDCC0D033 1\n"
            "sys.drop 0x12345678 0\n"
            "sys.drop 0x23456789 0");
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0].icon, platform::BoxIcon::Error);
    EXPECT_EQ(boxes()[0].buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(boxes()[0].text, "debug text \ntest.qrs(3)\n-------------------");
    // The second report replaces what the first one appended.
    EXPECT_EQ(m_clipboard.text().value_or(""), boxes()[2].text);

    // Emptied so that what is found afterwards comes from the second run alone. That run stops
    // after one report, which lets the joined text be seen.
    m_clipboard.setText("");
    rt().releaseAll();
    runBody("line 3\npush.s \"debug text\"\nsys.drop 0xDCC0D033 1\nsys.drop 0x12345678 0");
    std::string clip = m_clipboard.text().value_or("");
    // Nothing is put between the two texts: the report's prefix follows the dashes directly.
    EXPECT_EQ(clip, "debug text \ntest.qrs(3)\n-------------------" + boxes().back().text);
}

TEST_F(GeneralCallsTest, HostServicesGiveTheirHeadlessAnswers)
{
    m_dialogs.setTextAnswer("入力");
    rt().shell().droppedFile = "a.png";
    // The dropped file is read before and after 0x42D7C922, so the second read shows whether that
    // call forgot it. Both full-size calls receive 640 and 480; one answers with the first
    // argument and the other with the second.
    runBody("sys 0x3E11F2C5 0\nput.i @page@GLOBAL\n"
            "push.i 480\npush.i 640\nsys 0xF63ED9AE 2\nput.i @fullW@GLOBAL\n"
            "push.i 480\npush.i 640\nsys 0x2159EBE0 2\nput.i @fullH@GLOBAL\n"
            "sys 0xE06200C4 0\nput.i @clientW@GLOBAL\n"
            "sys 0x8C283F7F 0\nput.i @clientH@GLOBAL\n"
            "sys 0x6E6C641A 0\nput.i @developing@GLOBAL\n"
            "sys 0x3D4B9052 0\nput.i @logNoVoice@GLOBAL\n"
            "push.i 2\npush.s \"/tmp/x.png\"\nsys 0x4AFC6E20 2\nput.i @wallpaper@GLOBAL\n"
            "sys 0xC32E286F 0\nput.s @dropped@GLOBAL\n"
            "push.i 1\nsys.drop 0x42D7C922 1\n"
            "sys 0xC32E286F 0\nput.s @droppedAfter@GLOBAL\n"
            "push.i 5\nsys 0xD2219A75 1\nput.i @sizeBefore@GLOBAL\n"
            "push.s \"名前\"\nsys 0x7F01F772 1\nput.s @entered@GLOBAL\n"
            "push.i 1\nsys 0xC1D2B85A 1\nput.i @fast@GLOBAL\n"
            "push.s \"example.org/a b;c\"\nsys.drop 0xDACA10AF 1\n"
            "push.i 3\nsys 0x87A631A6 1\nput.i @nothing@GLOBAL");
    EXPECT_EQ(globalInt("@page@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@fullW@GLOBAL"), 640);
    EXPECT_EQ(globalInt("@fullH@GLOBAL"), 480);
    EXPECT_EQ(globalInt("@clientW@GLOBAL"), 640);
    EXPECT_EQ(globalInt("@clientH@GLOBAL"), 480);
    EXPECT_EQ(globalInt("@developing@GLOBAL"), 1);
    EXPECT_EQ(globalInt("@logNoVoice@GLOBAL"), 1);
    EXPECT_EQ(globalInt("@wallpaper@GLOBAL"), 3);
    EXPECT_EQ(globalText("@dropped@GLOBAL"), "a.png");
    EXPECT_EQ(globalText("@droppedAfter@GLOBAL"), "");
    EXPECT_EQ(globalInt("@sizeBefore@GLOBAL"), 0);
    EXPECT_EQ(globalText("@entered@GLOBAL"), "入力");
    EXPECT_EQ(globalInt("@fast@GLOBAL"), 1);
    // The call returns the value and also stores it in the scheduler's modes, so both places are
    // checked.
    EXPECT_TRUE(rt().scheduler().modes().fastModePreference);
    EXPECT_EQ(globalInt("@nothing@GLOBAL"), 0);
    // One argument to the desktop's handler, whatever the address holds.
    ASSERT_EQ(m_processes.opened.size(), 1u);
    EXPECT_EQ(m_processes.opened[0], "http://example.org/a b;c");
    EXPECT_TRUE(m_processes.spawned.empty());

    // The first run left 1 in both globals. They are released first, so that the zeros below come
    // from release mode.
    rt().releaseAll();
    rt().setReleaseMode(true);
    runBody("sys 0x6E6C641A 0\nput.i @developing@GLOBAL\nsys 0x3D4B9052 0\nput.i @logNoVoice@GLOBAL");
    EXPECT_EQ(globalInt("@developing@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@logNoVoice@GLOBAL"), 0);
}

TEST_F(GeneralCallsTest, EnteredTextIsCutToTheDialogsLimitOnACharacterBoundary)
{
    // The single leading byte puts the double-byte characters at odd offsets. The whole answer is
    // 1 + 1200 x 2 = 2401 bytes in CP932, longer than the dialog accepts.
    std::string answer = "a";
    for (int i = 0; i < 1200; ++i)
        answer += "あ"; // 2 bytes each in CP932
    m_dialogs.setTextAnswer(answer);
    runBody("push.s \"\"\npush.s \"prompt\"\nsys 0x7F01F772 2\nput.s @entered@GLOBAL");
    const runtime::ScriptValue* v = global("@entered@GLOBAL");
    ASSERT_NE(v, nullptr);
    // 2047 = 1 + 1023 x 2, which is "a" and 1023 whole characters. One byte more would be the
    // first half of the next character.
    EXPECT_EQ(v->text().size(), 2047u);
}
