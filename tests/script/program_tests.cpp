// Small programs compiled and run through the runtime, compared with the
// same programs written in assembly, and the story text they hand to the
// console.
#include "compile_fixture.h"

namespace {

using namespace quoril;
using quoril::testing::CompileFixture;

// One table row. Names in expected are full, with their group, as in @r@GLOBAL. Where assembly is
// null, the expected texts are the only check. The switch on ranges is such a row: _i runs from -2
// to 7 and adds one letter each time, n n, z, s s s, d d, s, b, giving nnzsssddsb.
struct ProgramCase {
    const char* name;
    const char* language;
    const char* assembly; // the same program by hand, or nullptr
    std::vector<std::pair<std::string, std::string>> expected; // global name, describe()
};

// Several results look odd but are the rules of the runtime. 7 / 0 gives 70000, 7 % 0 gives 0, and
// 4.5 / 0.0 gives 450000. A true comparison of numbers is -1, but of strings it is 1, and "ABC"
// equals "abc". Array indices wrap: in an int[2][3], [-1][-1] is [1][2] and [2][3] is [0][0], so
// @v is 5 + 5 + 9 + 5 = 24. Shifts bind loosest: 2 + 12 - 1 is 13, and << 1 makes 26.
const ProgramCase kPrograms[] = {
    {"precedence and wrapping",
        R"(int @r
int @w
entry function $main() {
    int _big = 2147483647
    @r = 2 + 3 * 4 - 10 / 3 % 2 << 1
    @w = _big + 1
})",
        R"(.entry $main@GLOBAL
.function $main@GLOBAL
    locals int
    push.i 2147483647
    put.i _big:0
    push.i 2
    push.i 3
    push.i 4
    mul.i
    add.i
    push.i 10
    push.i 3
    div.i
    push.i 2
    mod.i
    sub.i
    push.i 1
    shl
    put.i @r@GLOBAL
    load.i _big:0
    push.i 1
    add.i
    put.i @w@GLOBAL
    push.i 0
    ret)",
        {{"@r@GLOBAL", "int 26"}, {"@w@GLOBAL", "int -2147483648"}}},
    {"division by zero and the true values of comparisons",
        R"(int @d
int @m
int @ge
int @lt
int @eq
entry function $main() {
    int _zero = 0
    float _two = 2.0
    @d = 7 / _zero
    @m = 7 % _zero
    @ge = _zero >= _zero
    @lt = _two < 3.0
    @eq = "ABC" == "abc"
})",
        R"(.entry $main@GLOBAL
.function $main@GLOBAL
    locals int float
    push.i 0
    put.i _zero:0
    push.f 2.0
    put.f _two:1
    push.i 7
    load.i _zero:0
    div.i
    put.i @d@GLOBAL
    push.i 7
    load.i _zero:0
    mod.i
    put.i @m@GLOBAL
    load.i _zero:0
    load.i _zero:0
    ge.i
    put.i @ge@GLOBAL
    load.f _two:1
    push.f 3.0
    lt.f
    put.i @lt@GLOBAL
    push.s "ABC"
    push.s "abc"
    eq.s
    put.i @eq@GLOBAL
    push.i 0
    ret)",
        {{"@d@GLOBAL", "int 70000"}, {"@m@GLOBAL", "int 0"}, {"@ge@GLOBAL", "int -1"}, {"@lt@GLOBAL", "int -1"},
            {"@eq@GLOBAL", "int 1"}}},
    {"compound assignments on variables",
        R"(int @x
float @f
string @s
entry function $main() {
    @x = 10
    @x += 5
    @x *= 2
    @x -= 3
    @x /= 3
    @x %= 5
    @x <<= 3
    @x |= 5
    @x ^= 3
    @x &= 14
    @x >>= 1
    @f = 1
    @f += 2
    @f *= 1.5
    @f /= 0.0
    @s = "a"
    @s += "b"
})",
        R"(.entry $main@GLOBAL
.function $main@GLOBAL
    push.i 10
    put.i @x@GLOBAL
    push.i 5
    put.add.i @x@GLOBAL
    push.i 2
    put.mul.i @x@GLOBAL
    push.i 3
    put.sub.i @x@GLOBAL
    push.i 3
    put.div.i @x@GLOBAL
    push.i 5
    put.mod.i @x@GLOBAL
    push.i 3
    put.shl @x@GLOBAL
    push.i 5
    put.or @x@GLOBAL
    push.i 3
    put.xor @x@GLOBAL
    push.i 14
    put.and @x@GLOBAL
    push.i 1
    put.shr @x@GLOBAL
    push.f 1.0
    put.f @f@GLOBAL
    push.f 2.0
    put.add.f @f@GLOBAL
    push.f 1.5
    put.mul.f @f@GLOBAL
    push.f 0.0
    put.div.f @f@GLOBAL
    push.s "a"
    put.s @s@GLOBAL
    push.s "b"
    put.add.s @s@GLOBAL
    push.i 0
    ret)",
        {{"@x@GLOBAL", "int 3"}, {"@f@GLOBAL", "float 450000"}, {"@s@GLOBAL", "string ab"}}},
    {"arrays: elements, wrapping indices, sharing, float elements",
        R"(int[] @m
int[] @alias
float[] @fa
int @v
float @g
entry function $main() {
    @m = new int[2][3]
    @m[1][2] = 5
    @m[0][0] += 4
    @m[0][0]++
    @alias = @m
    @alias[0][1] = 9
    @v = @m[1][2] + @m[-1][-1] + @m[0][1] + @m[2][3]
    @fa = new float[3]
    @fa[1] = 1.5
    @fa[1] += 2
    @fa[1] *= 2
    @fa[1] -= 0.5
    @g = @fa[1]
})",
        R"(.entry $main@GLOBAL
.function $main@GLOBAL
    push.i 3
    push.i 2
    sys 0x96B07AEE 2
    put.ia @m@GLOBAL
    push.i 5
    push.i 1
    push.i 2
    eput.i @m@GLOBAL[][]
    push.i 4
    push.i 0
    push.i 0
    eput.add.i @m@GLOBAL[][]
    push.i 0
    push.i 0
    eload.i @m@GLOBAL[][]++
    pop
    load.ia @m@GLOBAL
    put.ia @alias@GLOBAL
    push.i 9
    push.i 0
    push.i 1
    eput.i @alias@GLOBAL[][]
    push.i 1
    push.i 2
    eload.i @m@GLOBAL[][]
    push.i -1
    push.i -1
    eload.i @m@GLOBAL[][]
    add.i
    push.i 0
    push.i 1
    eload.i @m@GLOBAL[][]
    add.i
    push.i 2
    push.i 3
    eload.i @m@GLOBAL[][]
    add.i
    put.i @v@GLOBAL
    push.i 3
    sys 0xA6AC6CCC 1
    put.fa @fa@GLOBAL
    push.f 1.5
    push.i 1
    eput.f @fa@GLOBAL[]
    push.i 1
    eload.f @fa@GLOBAL[]
    push.f 2.0
    add.f
    push.i 1
    eput.f @fa@GLOBAL[]
    push.i 1
    eload.f @fa@GLOBAL[]
    push.f 2.0
    mul.f
    push.i 1
    eput.f @fa@GLOBAL[]
    push.f 0.5
    push.i 1
    eput.sub.f @fa@GLOBAL[]
    push.i 1
    eload.f @fa@GLOBAL[]
    put.f @g@GLOBAL
    push.i 0
    ret)",
        {{"@m@GLOBAL", "int[] 5 9 0 0 0 5"}, {"@v@GLOBAL", "int 24"}, {"@g@GLOBAL", "float 6.5"}}},
    {"loops with break and continue",
        R"(int @sum
int @rounds
entry function $main() {
    int _i
    for (_i = 0; _i < 100; _i++) {
        if _i == 9 { break }
        if _i % 2 == 0 || _i == 7 { continue }
        @sum += _i
    }
    while 1 {
        @rounds++
        if @rounds >= 3 { break }
    }
})",
        R"(.entry $main@GLOBAL
.function $main@GLOBAL
    locals int
    push.i 0
    put.i _i:0
top:
    load.i _i:0
    push.i 100
    lt.i
    jf done
    load.i _i:0
    push.i 9
    eq.i
    jt done
    load.i _i:0
    push.i 2
    mod.i
    push.i 0
    eq.i
    jt next
    load.i _i:0
    push.i 7
    eq.i
    jt next
    load.i _i:0
    put.add.i @sum@GLOBAL
next:
    load.i _i:0++
    pop
    jmp top
done:
    load.i @rounds@GLOBAL++
    pop
    load.i @rounds@GLOBAL
    push.i 3
    ge.i
    jf done
    push.i 0
    ret)",
        {{"@sum@GLOBAL", "int 9"}, {"@rounds@GLOBAL", "int 3"}}},
    {"switch with values, ranges and default",
        R"(string @codes
entry function $main() {
    int _i
    for (_i = -2; _i < 8; _i++) {
        switch _i {
        case 0 { @codes += "z" }
        case 1..3, 6 { @codes += "s" }
        case ..-1 { @codes += "n" }
        case 7.. { @codes += "b" }
        default { @codes += "d" }
        }
    }
})",
        nullptr, {{"@codes@GLOBAL", "string nnzsssddsb"}}},
    {"switch on texts, nested in a case",
        R"(const HELLO = "hel" + "lo"
int @r
entry function $main() {
    string _s = "HELLO"
    switch _s {
    case "bye" { @r = 1 }
    case HELLO {
        switch 2 {
        case 1 { @r = 2 }
        case 2 { @r = 3 }
        }
        @r += 10
    }
    }
})",
        nullptr, {{"@r@GLOBAL", "int 13"}}},
    {"functions, parameters, conversions and recursion",
        R"(int @fib
float @half
int @trunc
entry function $main() {
    @fib = $fib(15)
    @half = $half(3)
    @trunc = int(-2.9) + $floor(7.9)
}
function int $fib(int _n) {
    if _n < 2 { return _n }
    return $fib(_n - 1) + $fib(_n - 2)
}
function float $half(float _x) { return _x / 2 }
function int $floor(int _x) { return _x }
)",
        nullptr, {{"@fib@GLOBAL", "int 610"}, {"@half@GLOBAL", "float 1.5"}, {"@trunc@GLOBAL", "int 5"}}},
    {"increments, unary operators and short-circuit logic",
        R"(int @a
int @b
int @calls
int @logic
entry function $main() {
    int _i = 5
    float _f = 1.5
    @a = _i++ + ++_i
    @b = -_i + ~0 + !_i
    @a += int(-_f * 2)
    if 0 && $effect() { @logic = 1 }
    if 1 || $effect() { @logic += 2 }
    if 1 && $effect() { @logic += 4 }
}
function int $effect() {
    @calls++
    return 1
})",
        nullptr, {{"@a@GLOBAL", "int 9"}, {"@b@GLOBAL", "int -8"}, {"@calls@GLOBAL", "int 1"},
                     {"@logic@GLOBAL", "int 6"}}},
    {"storage classes and groups",
        R"(group GAME
int #seen
int %mine
int @score
int @other@SYS
entry function $main() {
    #seen = 3
    %mine = 4
    @score = #seen + %mine
    @other@SYS = 8
})",
        nullptr, {{"@score@GAME", "int 7"}, {"@other@SYS", "int 8"}, {"@score@GLOBAL", "missing"}}},
    {"system calls by name, by number and declared",
        R"(syscall int maximum(int _a, int _b, int _c) = 0x6CFC884A
int @x
int @y
string @t
entry function $main() {
    set_variable("@x", 41)
    @y = get_variable("@x") + 1
    @t = get_variable_text("@x")
    @x = maximum(3, 9, 4) + syscall(0x959B0A16, -5)
})",
        nullptr, {{"@x@GLOBAL", "int 14"}, {"@y@GLOBAL", "int 42"}}},
};

// GoogleTest builds a new fixture for each table row, so no globals or objects carry over from one
// row to the next.
class CompiledPrograms : public CompileFixture, public ::testing::WithParamInterface<ProgramCase> {};

// Two checks in one: the compiled program must give the values in the table, and the assembly
// version, where there is one, must give the same values again. The second catches a table and a
// compiler that agree with each other but not with the runtime's own instructions.
TEST_P(CompiledPrograms, GiveTheResultsOfTheSameProgramInAssembly)
{
    const ProgramCase& c = GetParam();
    addCompiled("lang", c.language);
    // A failed ASSERT in addCompiled returns only from addCompiled, so this test has to ask
    // whether one happened.
    if (HasFatalFailure())
        return; // no object: running it would wait on the loader's retry box
    ASSERT_EQ(run("lang"), 5);
    // Filled in the order of c.expected, so that index k names the same global in both lists
    // below.
    std::vector<std::string> fromLanguage;
    for (const auto& [name, want] : c.expected) {
        // A wanted text can also be "missing": in the row with group GAME, @score becomes
        // @score@GAME, and @score@GLOBAL must not exist. In the row of compound assignments @x
        // goes through 10, 15, 30, 27, 9, 4, 32, 37, 38, 6 and ends at 3.
        EXPECT_EQ(describe(name), want) << name;
        fromLanguage.push_back(describe(name));
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    if (!c.assembly)
        return;
    // A fresh game in the same fixture: clear the globals by a reset.
    rt().globals().clear();
    // The globals are gone at this point, so a value the assembly fails to set cannot be mistaken
    // for the one the language version left. The different object name keeps the two programs
    // apart.
    addObject("asm", c.assembly);
    ASSERT_EQ(run("asm"), 5);
    for (size_t k = 0; k < c.expected.size(); ++k)
        EXPECT_EQ(describe(c.expected[k].first), fromLanguage[k]) << c.expected[k].first;
}

// A test name may hold only letters, digits and underscores, and the row names have spaces and
// commas, so rows are named by index: case0 is the first one.
INSTANTIATE_TEST_SUITE_P(Table, CompiledPrograms, ::testing::ValuesIn(kPrograms),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return "case" + std::to_string(info.index); });

// Stands in for the console and listens to the line markers: records what
// arrives. The console appends {d} values to the pending text itself.
class StoryText : public CompileFixture, public runtime::MessageSink, public runtime::LineListener {
protected:
    // Registers before the test body runs, so that the first line marker is already recorded.
    void SetUp() override
    {
        rt().interpreter().messages().set(this);
        rt().interpreter().lines().set(this);
    }
    // The runtime is reached through the base fixture, which is destroyed after this class's own
    // members, so it must not keep pointers to this object.
    void TearDown() override
    {
        rt().interpreter().messages().set(nullptr);
        rt().interpreter().lines().set(nullptr);
    }
    // Receives the text by reference and has to empty it; otherwise the same words would come
    // again in front of the next piece. The text is CP932 and is recorded as UTF-8 to match the
    // literals in the test.
    bool message(std::string& pending) override
    {
        events.push_back("msg " + base::cp932ToUtf8(pending));
        pending.clear();
        return false;
    }
    void control(std::string_view control, std::span<const runtime::ScriptValue> values) override
    {
        // Records the control and then its values, separated by spaces. Strings are converted to
        // UTF-8, and other values are written from their integer field.
        std::string e = "ctl " + std::string(control);
        for (const auto& v : values)
            e += v.type == runtime::kTypeString ? " " + base::cp932ToUtf8(v.text()) : " " + std::to_string(v.i);
        events.push_back(e);
    }
    void lineReached(runtime::ScriptThread&, runtime::ScriptFrame& frame) override
    {
        // Markers go into the same list as text and controls, so the test can check how the three
        // are interleaved.
        events.push_back("line " + std::to_string(frame.line));
    }
    std::vector<std::string> events;
};

TEST_F(StoryText, LinesBecomeTextInstructionsWithControlsAndLineMarkers)
{
    addCompiled("scene", R"(int @score
entry function $main() {
    @score = 12
    "静かな朝だった。{n}鳥が鳴く。{p}"
    花子 "{d @score}点、{c 0xFF}すごい{c 0, 1}ね。{t 500}"
    "{font "ＭＳ 明朝", 24}{v1 voice01}{{括弧}}"
})");
    ASSERT_EQ(run("scene"), 5);
    // Text is handed over before a control such as n or c, but d leaves it pending, so "ctl d 12"
    // comes before "msg 花子「点、". A speaker's name puts 「 and 」 around the line. Values left out
    // arrive as defaults: {c 0xFF} becomes 255 -1. The long name font becomes f with the size
    // first and the font name last, v1 takes its voice name into the control itself, and doubled
    // braces come out as single ones.
    std::vector<std::string> want = {"line 3", "line 4", "msg 静かな朝だった。", "ctl n", "msg 鳥が鳴く。", "ctl p",
        "line 5", "ctl d 12", "msg 花子「点、", "ctl c 255 -1", "msg すごい", "ctl c 0 1", "msg ね。」",
        "ctl t 500", "line 6", "ctl f 24 -1 -1 0 ＭＳ 明朝", "ctl v1voice01", "msg {括弧}"};
    EXPECT_EQ(events, want);
}

TEST_F(CompileFixture, ButtonHandlersAndSkipPositionsJumpToTheirLabels)
{
    // The skip jumps over the first assignment, so @path is 10 and then 110. A result of 111 would
    // mean that skip did not jump, and -1 that the code at clicked ran. The second handler is set
    // and cleared without a click, so it must have no effect.
    addCompiled("handlers", R"(int @path
entry function $main() {
    on skip goto skipped
    skip
    @path = 1
skipped:
    @path += 10
    on all goto clicked
    on clear
    @path += 100
    return
clicked:
    @path = -1
})");
    ASSERT_EQ(run("handlers"), 5);
    EXPECT_EQ(describe("@path@GLOBAL"), "int 110");
}

TEST_F(CompileFixture, CallsReachFunctionsInOtherObjects)
{
    // $note uses @log before the line that declares it, so the order of declarations within a file
    // must not matter.
    addCompiled("lib", R"(function int $twice(int _x) { return _x * 2 }
function $note(string _s) { @log = _s }
string @log
)");
    addCompiled("main", R"(extern function int $twice(int)
extern function $note(string)
int @r
entry function $main() {
    @r = $twice(21)
    $note("called")
})");
    // An extern line gives a function's type but not the object that holds it, so lib has to be in
    // the runtime before main calls into it.
    ASSERT_NE(rt().objects().GetScriptObject("lib"), nullptr);
    ASSERT_EQ(run("main"), 5);
    EXPECT_EQ(describe("@r@GLOBAL"), "int 42");
    EXPECT_EQ(describe("@log@GLOBAL"), "string called");
}

// The engine calls whose arguments the compiler knows are checked at every
// use, and an int argument given a float is converted.
TEST(EngineCalls, AreCheckedAtEveryUseAndConvertTheirArguments)
{
    std::string m = quoril::testing::messagesOf(R"(int @s
entry function $main() {
    sprite_move(@s, 10, 20)
    sprite_move(@s, 10)
    grp_boxfill(1, 2, 3, 4, 5)
    int _p = page_create_file(3)
})");
    EXPECT_NE(m.find("test.qrs:4:5: 'sprite_move' takes at least 3 arguments, not 2"), std::string::npos) << m;
    EXPECT_NE(m.find("test.qrs:5:5: 'grp_boxfill' takes 6 arguments, not 5"), std::string::npos) << m;
    EXPECT_NE(m.find("test.qrs:6:31: argument 1 must be string, not int"), std::string::npos) << m;
}

// A name without a sigil is said once, as unknown, not again as something
// that cannot be assigned; a value that is not a variable is said as such.
TEST(Assignments, ToAnUnknownNameGiveOneMessage)
{
    std::string m = quoril::testing::messagesOf("entry function $main() {\n    foo = 3\n    1 = 2\n}\n");
    EXPECT_NE(m.find("test.qrs:2:5: unknown name 'foo'"), std::string::npos) << m;
    EXPECT_EQ(m.find("test.qrs:2:5: only a variable"), std::string::npos) << m;
    EXPECT_NE(m.find("test.qrs:3:5: only a variable or an array element can be assigned"), std::string::npos) << m;
}

// The message window's hooks are called by hash: "= 0x..." gives a
// function that hash, for its definition, calls, extern declarations and &.
TEST_F(CompileFixture, FunctionsGivenAHashAreFoundByThatHash)
{
    // The definition and the extern declaration use different names, $twice and $double, so only
    // the shared hash can join them.
    addCompiled("lib", R"(function int $twice(int _x) = 0x20CE505D { return _x * 2 }
)");
    // $bump has a hash but is defined and called in the same file, which shows that local calls
    // use the given hash too.
    addCompiled("main", R"(extern function int $double(int) = 0x20CE505D
function $bump() = 0x12345678 { @n += 1 }
int @r
int @n
int @ref
entry function $main() {
    @r = $double(21)
    $bump()
    @ref = &$bump
})");
    ASSERT_NE(rt().objects().GetScriptObject("lib"), nullptr);
    ASSERT_EQ(run("main"), 5);
    EXPECT_EQ(describe("@r@GLOBAL"), "int 42");
    EXPECT_EQ(describe("@n@GLOBAL"), "int 1");
    // 0x12345678 is 305419896 in decimal, so & yields the given hash and not one made from the
    // name $bump.
    EXPECT_EQ(describe("@ref@GLOBAL"), "int 305419896");

    // Only a number may follow the equals sign; the message points at the word found instead,
    // which starts at column 20.
    EXPECT_NE(quoril::testing::messagesOf("function $hook() = page {}\n")
                  .find("test.qrs:1:20: expected the function's name hash after '=' (a number such as 0x20CE505D), "
                        "found 'page'"),
        std::string::npos);
}

} // namespace
