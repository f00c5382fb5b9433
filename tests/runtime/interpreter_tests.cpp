// The instruction set: arithmetic with its fixed results, comparisons,
// assignments, arrays, branches, calls and damaged code.
#include "script_fixture.h"

#include <cmath>
#include <malloc.h>

using namespace quoril;
using quoril::testing::anyContains;
using quoril::testing::ScriptFixture;

namespace {

// Wraps bare instructions in an object with a single function and adds the closing ret, so a body
// may simply run off its end. Results have to be left in globals, because the frame and its stack
// are gone when the test looks at them.
std::string program(const std::string& body)
{
    return ".entry main\n.function $main@GLOBAL\nmain:\n" + body + "\n    ret\n";
}

struct IntCase {
    const char* name;
    const char* body; // leaves its result in @r@GLOBAL
    int32_t expected;
};

class InterpreterTest : public ScriptFixture {};

} // namespace

TEST_F(InterpreterTest, IntegerResults)
{
    // Dividing by zero multiplies by 10000: 7 becomes 70000. The shift count 33 is masked to 1, so
    // 1 becomes 2. True comparisons are not uniform: lt.i gives 1, but ge.i and lt.f give -1. The
    // cases with two loads weigh the second by 10 to show both values at once: pre-increment gives
    // 6 + 6 x 10 = 66, and post-decrement gives 5 + 4 x 10 = 45. Remainder-assign gives 0 + 7 x
    // 100 = 700, so the variable kept its 7.
    const IntCase cases[] = {
        {"divide by zero gives left x 10000", "push.i 7\npush.i 0\ndiv.i\nput.i @r@GLOBAL", 70000},
        {"remainder by zero gives 0", "push.i 7\npush.i 0\nmod.i\nput.i @r@GLOBAL", 0},
        {"division truncates toward zero", "push.i -7\npush.i 2\ndiv.i\nput.i @r@GLOBAL", -3},
        {"remainder has the dividend's sign", "push.i -7\npush.i 2\nmod.i\nput.i @r@GLOBAL", -1},
        {"INT_MIN / -1 wraps", "push.i -2147483648\npush.i -1\ndiv.i\nput.i @r@GLOBAL", INT32_MIN},
        {"add wraps in 32 bits", "push.i 2147483647\npush.i 1\nadd.i\nput.i @r@GLOBAL", INT32_MIN},
        {"multiply wraps", "push.i 65536\npush.i 65536\nmul.i\nput.i @r@GLOBAL", 0},
        {"arithmetic right shift", "push.i -8\npush.i 1\nshr\nput.i @r@GLOBAL", -4},
        {"shift count is masked to 5 bits", "push.i 1\npush.i 33\nshl\nput.i @r@GLOBAL", 2},
        {"logical and", "push.i 2\npush.i 3\nland\nput.i @r@GLOBAL", 1},
        {"logical or of zeros", "push.i 0\npush.i 0\nlor\nput.i @r@GLOBAL", 0},
        {"3 >= 3 is -1", "push.i 3\npush.i 3\nge.i\nput.i @r@GLOBAL", -1},
        {"2 < 3 is 1", "push.i 2\npush.i 3\nlt.i\nput.i @r@GLOBAL", 1},
        {"2.0 < 3.0 is -1", "push.f 2.0\npush.f 3.0\nlt.f\nput.i @r@GLOBAL", -1},
        {"2.0 >= 3.0 is 0", "push.f 2.0\npush.f 3.0\nge.f\nput.i @r@GLOBAL", 0},
        {"float compare reads an integer operand", "push.i 3\npush.f 2.5\ngt.f\nput.i @r@GLOBAL", 1},
        {"ABC >= abc ignoring case", "push.s \"ABC\"\npush.s \"abc\"\nge.s\nput.i @r@GLOBAL", 1},
        {"string equality ignores case", "push.s \"Abc\"\npush.s \"aBC\"\neq.s\nput.i @r@GLOBAL", 1},
        {"double-byte characters compare whole", "push.s \"アa\"\npush.s \"アb\"\nlt.s\nput.i @r@GLOBAL", 1},
        {"not", "push.i 5\nnot\nput.i @r@GLOBAL", 0},
        {"bitwise not", "push.i 0\nbnot\nput.i @r@GLOBAL", -1},
        {"2.9 assigned to an integer is 2", "push.f 2.9\nput.i @r@GLOBAL", 2},
        {"-2.9 assigned to an integer is -2", "push.f -2.9\nput.i @r@GLOBAL", -2},
        {"float to integer truncates", "push.f -3.7\nftoi\nput.i @r@GLOBAL", -3},
        {"huge float to integer saturates", "push.f 1e20\nftoi\nput.i @r@GLOBAL", INT32_MAX},
        {"remainder-assign by zero keeps the variable and gives 0",
            "push.i 7\nput.i @v@GLOBAL\npush.i 0\nset.mod.i @v@GLOBAL\nput.i @r@GLOBAL\nload.i @v@GLOBAL\npush.i 100\nmul.i\nset.add.i @r@GLOBAL\npop",
            700},
        {"divide-assign by zero multiplies by 10000", "push.i 3\nput.i @r@GLOBAL\npush.i 0\nput.div.i @r@GLOBAL", 30000},
        {"pre-increment in a load", "push.i 5\nput.i @v@GLOBAL\nload.i ++@v@GLOBAL\nload.i @v@GLOBAL\npush.i 10\nmul.i\nadd.i\nput.i @r@GLOBAL", 66},
        {"post-decrement in a load", "push.i 5\nput.i @v@GLOBAL\nload.i @v@GLOBAL--\nload.i @v@GLOBAL\npush.i 10\nmul.i\nadd.i\nput.i @r@GLOBAL", 45},
        {"negated load leaves the variable", "push.i 5\nput.i @v@GLOBAL\nload.i -@v@GLOBAL\nload.i @v@GLOBAL\nadd.i\nput.i @r@GLOBAL", 0},
        {"an unset global reads 0", "load.i @never@GLOBAL\nput.i @r@GLOBAL", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The object name and the global are the same for each case, so both are released before
        // the next definition.
        rt().releaseAll();
        runSource(program(c.body), "case");
        EXPECT_EQ(globalInt("@r@GLOBAL"), c.expected);
    }
}

TEST_F(InterpreterTest, FloatResults)
{
    runSource(program("push.f 1.0\npush.f 0.0\ndiv.f\nput.f @a@GLOBAL\n"
                      "push.i 3\nput.f @b@GLOBAL\n"
                      "push.f 1.5\npush.i 2\nmul.f\nput.f @c@GLOBAL\n"
                      "push.f 2.0\nput.f @d@GLOBAL\npush.f 0.0\nput.div.f @d@GLOBAL\n"
                      "push.i 7\nitof\nput.f @e@GLOBAL"));
    // Floats use a factor of 100000 where integers use 10000, and the assigning form follows the
    // same rule: 2.0 becomes 200000.
    EXPECT_FLOAT_EQ(globalFloat("@a@GLOBAL"), 100000.0f);
    // The integer 3 is converted when put.f stores it, so the global's type is float as well.
    EXPECT_EQ(global("@b@GLOBAL")->type, runtime::kTypeFloat);
    EXPECT_FLOAT_EQ(globalFloat("@b@GLOBAL"), 3.0f);
    EXPECT_FLOAT_EQ(globalFloat("@c@GLOBAL"), 3.0f);
    EXPECT_FLOAT_EQ(globalFloat("@d@GLOBAL"), 200000.0f);
    EXPECT_FLOAT_EQ(globalFloat("@e@GLOBAL"), 7.0f);
}

TEST_F(InterpreterTest, StringsAreSharedAndReleased)
{
    runSource(program("push.s \"ab\"\npush.s \"cd\"\nadd.s\nput.s @s@GLOBAL\n"
                      "load.s @s@GLOBAL\nput.s @t@GLOBAL\n"
                      "push.s \"!\"\nput.add.s @s@GLOBAL\n"
                      "push.s \"\"\njt nonempty\npush.i 1\nput.i @emptyIsFalse@GLOBAL\nnonempty:"));
    EXPECT_EQ(globalText("@s@GLOBAL"), "abcd!");
    EXPECT_EQ(globalText("@t@GLOBAL"), "abcd") << "the old string survives while another variable holds it";
    // @s and @t shared one string until "!" was appended. The append gave @s a string of its own,
    // which leaves @t as the only owner of the old one.
    EXPECT_EQ(global("@t@GLOBAL")->s->header.refcount, 1);
    EXPECT_EQ(globalInt("@emptyIsFalse@GLOBAL"), 1);
}

TEST_F(InterpreterTest, ArraysWrapIndicesAndShareObjects)
{
    // a = int[4]; a[5] = 9 writes element 1; a[-1] reads element 3.
    runSource(program("push.i 4\nsys 0x96B07AEE 1\nput.ia @a@GLOBAL\n"
                      "push.i 9\npush.i 5\neput.i @a@GLOBAL[]\n"
                      "push.i 3\npush.i 3\neput.i @a@GLOBAL[]\n"
                      "push.i -1\neload.i @a@GLOBAL[]\nput.i @last@GLOBAL\n"
                      "load.ia @a@GLOBAL\nput.ia @b@GLOBAL\n"
                      "push.i 42\npush.i 0\neput.i @b@GLOBAL[]\n"
                      "push.i 3\npush.i 2\nsys 0xA6AC6CCC 2\nput.fa @f@GLOBAL\n"
                      "push.f 1.5\npush.i 1\npush.i 2\neput.f @f@GLOBAL[][]\n"
                      "push.f 2.5\npush.i 1\npush.i 2\neput.add.f @f@GLOBAL[][]\n"
                      "load.ia @a@GLOBAL\nload.ia @b@GLOBAL\neq.ia\nput.i @same@GLOBAL"));
    const runtime::ScriptValue* a = global("@a@GLOBAL");
    ASSERT_EQ(a->type, runtime::kTypeIntArray);
    // The sizes fill dims from the end, so the length of a one-dimensional array is in dims[2].
    // With two dimensions the rows are in dims[1] and the columns in dims[2].
    EXPECT_EQ(a->a->dims[2], 4);
    EXPECT_EQ(a->a->elements()[1].i, 9);
    EXPECT_EQ(globalInt("@last@GLOBAL"), 3);
    EXPECT_EQ(a->a->elements()[0].i, 42) << "changing an element through B changes A";
    EXPECT_EQ(globalInt("@same@GLOBAL"), 1);
    const runtime::ScriptValue* f = global("@f@GLOBAL");
    EXPECT_EQ(f->a->dims[1], 2);
    EXPECT_EQ(f->a->dims[2], 3);
    // Elements are stored row by row, so row 1, column 2 of a 2 x 3 array is element 5. The sizes
    // are call arguments and go last one first, but the indices are pushed with the row first.
    EXPECT_FLOAT_EQ(f->a->elements()[1 * 3 + 2].f, 2.5f) << "0x291 stores instead of adding";
}

TEST_F(InterpreterTest, MissingArrayIsReportedAndCreated)
{
    // The first store meets a global that was never set. It reports this, creates the array and
    // still completes, so the load after it finds the 7.
    runSource(program("push.i 7\npush.i 0\neput.i @nope@GLOBAL[]\npush.i 0\neload.i @nope@GLOBAL[]\nput.i @r@GLOBAL"));
    EXPECT_TRUE(anyContains(boxes(), "イニシャライズされていない配列"));
    EXPECT_EQ(globalInt("@r@GLOBAL"), 7);
}

TEST_F(InterpreterTest, SwitchAndTableJump)
{
    // Both ways out of case.ne begin with a pop, so the stack has the same depth whether or not a
    // case matches. With the value 5, the test against 4 branches to not4, and the test against 5
    // falls through and stores 50.
    runSource(program(R"(
    push.i 7
    jtab one two three
one:
    push.i 1
    jmp done
two:
    push.i 2
    jmp done
three:
    push.i 3
done:
    put.i @table@GLOBAL
    push.i 5
    switch cases
cases:
    push.i 4
    case.ne not4
    pop
    push.i 40
    jmp out
not4:
    pop
    push.i 5
    case.ne not5
    pop
    push.i 50
    jmp out
not5:
    pop
    push.i 0
out:
    put.i @switch@GLOBAL
)"));
    EXPECT_EQ(globalInt("@table@GLOBAL"), 3) << "an index past the table takes the last entry";
    EXPECT_EQ(globalInt("@switch@GLOBAL"), 50);
}

TEST_F(InterpreterTest, CallsPassArgumentsAndResults)
{
    // Slot -2 is the argument nearest the top, here 10, and slot -3 is the one below it, here 3,
    // so $sub returns 10 - 3 = 7. It also counts its runs in @calls, which shows that the second
    // call still ran although it was one argument short.
    runSource(R"(
.entry main
.function $main@GLOBAL
main:
    push.i 3
    push.i 10
    call $sub@GLOBAL 2
    put.i @r@GLOBAL
    push.i 1
    call.drop $sub@GLOBAL 1
    load.i @calls@GLOBAL
    put.i @after@GLOBAL
    ret
.function $sub@GLOBAL
    params int int
    locals int
    load.i _a:-2
    load.i _b:-3
    sub.i
    put.i _d:0
    load.i ++@calls@GLOBAL
    pop
    load.i _d:0
    ret
)");
    EXPECT_EQ(globalInt("@r@GLOBAL"), 7) << "first argument written first is nearest the top";
    EXPECT_EQ(globalInt("@after@GLOBAL"), 2);
    EXPECT_TRUE(anyContains(boxes(), "パラメータが不足")) << "the second call passes one argument for two";
    EXPECT_EQ(rt().threads().count(), 0u);
}

TEST_F(InterpreterTest, MissingParametersAreDefaulted)
{
    // The two arguments passed fit their types: 5 for the integer and "x" for the string. Only the
    // float is missing. Slot -1 holds the number of parameters, and it reads 3 instead of the 2
    // that were passed.
    runSource(R"(
.entry main
.function $main@GLOBAL
main:
    push.s "x"
    push.i 5
    call $f@GLOBAL 2
    put.i @r@GLOBAL
    ret
.function $f@GLOBAL
    params int string float
    load.i _n:-1
    ret
)");
    EXPECT_TRUE(anyContains(boxes(), "関数のパラメータが不足しています。"));
    EXPECT_EQ(globalInt("@r@GLOBAL"), 3) << "the function sees three defaulted parameters";
}

TEST_F(InterpreterTest, WrongParameterTypeIsReported)
{
    runSource(R"(
.entry main
.function $main@GLOBAL
main:
    push.i 1
    push.s "x"
    call.drop $f@GLOBAL 2
    ret
.function $f@GLOBAL
    params int int
    ret
)");
    // "x" was pushed last, so it is the first parameter; the message names position 1 of 2,
    // counting from 1.
    EXPECT_TRUE(anyContains(boxes(), "(2個中、1番目)間違っています"));
}

TEST_F(InterpreterTest, UndefinedOpcodeIsReportedAndSkipped)
{
    runSource(program(".u16 0x0999\npush.i 1\nput.i @r@GLOBAL"));
    EXPECT_TRUE(anyContains(boxes(), "コード[0999]は定義されていません"));
    EXPECT_EQ(globalInt("@r@GLOBAL"), 1) << "execution resumes after the opcode word";
}

TEST_F(InterpreterTest, ErrorChainNamesObjectAndLine)
{
    runSource(program("line 12\n.u16 0x0999"), "start");
    ASSERT_FALSE(boxes().empty());
    // rfind with position 0 can only match at the very start, so this checks the prefix and
    // ignores the message after it.
    EXPECT_EQ(boxes()[0].rfind("START.QRO(12) : ", 0), 0u) << boxes()[0];
}

TEST_F(InterpreterTest, DeepRecursionEndsWithStackOverflow)
{
    // $main calls itself without any condition, so only the limit of the script stack can end it.
    // The run has to finish with a report and the stop state, not by exhausting the native stack.
    runSource(R"(
.entry main
.function $main@GLOBAL
main:
    call.drop $main@GLOBAL 0
    ret
)");
    EXPECT_TRUE(anyContains(boxes(), "スタックオーバーフロー"));
    EXPECT_EQ(rt().runState(), runtime::kRunStop);
}

TEST_F(InterpreterTest, ReturnRedirectRunsOnce)
{
    // The first ret jumps to again instead of returning, and the ret there must really return. If
    // the redirect stayed in force, the function would come back to again and count more than one
    // visit.
    runSource(R"(
.entry main
.function $main@GLOBAL
main:
    call.drop $f@GLOBAL 0
    ret
.function $f@GLOBAL
    redirect again
    ret
again:
    load.i ++@visits@GLOBAL
    pop
    ret
)");
    EXPECT_EQ(globalInt("@visits@GLOBAL"), 1);
}

TEST_F(InterpreterTest, DamagedCodeNeverRunsOutsideItsObject)
{
    struct Case {
        const char* name;
        const char* body;
    };
    // The raw words are opcodes written by hand so that their operands can be cut short: 0x0801
    // announces 500 bytes of text and one follows, 0x0850 announces 9000 table entries and none
    // follow. The other cases aim jumps, slots and argument counts far outside what exists.
    const Case cases[] = {
        {"jump far outside", "jmp 0x40000000"},
        {"jump before the code", "jmp -100"},
        {"push.i cut off at the end", ".u16 0x0800\n.byte 1"},
        {"text longer than the code", ".u16 0x0801\n.u16 500\n.byte 0x41"},
        {"table longer than the code", "push.i 0\n.u16 0x0850\n.u16 9000"},
        {"pops below the bottom", "pop\npop\npop\npop\npop"},
        {"local slot far outside", "load.i _x:3000\nput.i @r@GLOBAL"},
        {"system call with more arguments than values", "sys 0x959B0A16 60000"},
        {"call with more arguments than values", "call.drop $main@GLOBAL 500"},
        {"a comparison's branch cut off at the end", "push.i 1\npush.i 2\nlt.i\n.u16 0x082E\n.byte 0"},
        {"a literal's operator cut off at the end", "push.i 1\npush.i 2\n.byte 0x18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt().releaseAll();
        host().dialogs().clearShown();
        // Unlike program(), this adds no ret, so a cut-off instruction really is the last thing in
        // the object and reading on would leave its code.
        std::string source = ".entry main\n.function $main@GLOBAL\nmain:\n" + std::string(c.body) + "\n";
        addObject("bad", source);
        EXPECT_EQ(run("bad"), runtime::kRunStop);
        EXPECT_FALSE(boxes().empty()) << "damage is reported";
    }
}

// Damaged code that pops more than it pushed must leave every record owning
// only what it owns: each body puts one string into @a and @b and a third
// reference on the stack, then pops that reference, and one more below it.
// Afterwards the string has exactly its two variable references, in the
// entry frame and in a callee that pops into its caller's records, whether
// or not the pops reach the stack's bottom.
TEST_F(InterpreterTest, PopsBelowTheFrameLeaveNoStaleReferences)
{
    struct Case {
        const char* name;
        const char* main;
        const char* callee;
    };
    // set.s stores and leaves the string on the stack, so after both stores three references
    // exist: two in the globals and one on the stack.
    const char* keepThree = "push.s \"abc\"\nset.s @a@GLOBAL\nset.s @b@GLOBAL\n";
    // The callees have pushed nothing of their own and differ in how far they pop: two, three or
    // four records. Keeping the call's result adds a record that the caller has to pop again, so
    // that path is tried as well.
    const Case cases[] = {
        {"entry frame pops its bottom", "put.s _bottom:-1\npop", ""},
        {"callee pops into the caller, result dropped", "call.drop $f@GLOBAL 0", "pop\npop"},
        {"callee pops into the caller, result kept", "call $f@GLOBAL 0\npop", "pop\npop"},
        {"callee pops down to the bottom", "call.drop $f@GLOBAL 0", "pop\npop\npop"},
        {"callee pops past the bottom", "call $f@GLOBAL 0\npop", "pop\npop\npop\npop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt().releaseAll();
        std::string source = ".entry main\n.function $main@GLOBAL\nmain:\n" + std::string(keepThree) + c.main +
            "\nret\n.function $f@GLOBAL\n" + c.callee + "\nret\n";
        addObject("pops", source);
        EXPECT_EQ(run("pops"), runtime::kRunStop);
        // Frees the threads with whatever their stacks still own, so the count checked next is
        // that of the two variables alone. A higher count would mean a reference that nobody gives
        // back, a lower one a string released too early.
        rt().threads().freeAll();
        ASSERT_EQ(global("@a@GLOBAL")->type, runtime::kTypeString);
        EXPECT_EQ(global("@a@GLOBAL")->s->header.refcount, 2);
        EXPECT_EQ(globalText("@b@GLOBAL"), "abc");
    }
}

// A string joined below the stack's bottom lies in a guard record; clearing
// the guard releases it. Each run leaks a 512 KiB string without the
// release (found by the sanitizer build, and by the heap's own count here).
TEST_F(InterpreterTest, StringsJoinedBelowTheBottomAreReleased)
{
    // The load reads @n before lowering it, so jt sees 14 down to 0 and the loop body runs 15
    // times: 16 bytes become 16 x 2^15 = 524288. The two add.s at the end have one string between
    // them, so they take operands from below the stack's bottom.
    addObject("join", program("push.s \"0123456789abcdef\"\nput.s @s@GLOBAL\n"
                              "push.i 14\nput.i @n@GLOBAL\n"
                              "double:\nload.s @s@GLOBAL\nload.s @s@GLOBAL\nadd.s\nput.s @s@GLOBAL\n"
                              "load.i @n@GLOBAL--\njt double\n"
                              "load.s @s@GLOBAL\nadd.s\nadd.s"));
    // uordblks is glibc's count of bytes in use on the heap, which makes a leak visible without a
    // sanitizer.
    auto inUse = [] { return mallinfo2().uordblks; };
    size_t before = 0;
    for (int i = 0; i < 20; ++i) {
        // The first two runs let caches and heap settle. The baseline is taken while the last
        // run's objects still exist, the same state in which the final reading is made.
        if (i == 2)
            before = inUse();
        rt().releaseAll();
        EXPECT_EQ(run("join"), runtime::kRunStop);
        EXPECT_EQ(globalText("@s@GLOBAL").size(), 16u << 15);
    }
    // 18 leaked strings of 512 KiB would add 9 MiB, far more than the 1 MiB allowed here for other
    // changes of the heap.
    EXPECT_LT(inUse(), before + (1u << 20)) << "18 runs must not keep 18 joined strings";
}

// With a jump budget every endless loop ends the run, whichever way it goes
// back; without one the same code would never return.
TEST_F(InterpreterTest, AJumpBudgetEndsEveryEndlessLoop)
{
    // Each body goes back by a different instruction, because each of them has to count against
    // the budget. In the redirect case the redirect is set again before every ret, so the function
    // never returns, unlike one that is redirected once.
    const IntCase cases[] = {
        {"jump", "again:\nload.i ++@r@GLOBAL\npop\njmp again", 0},
        {"branch after a comparison", "again:\nload.i ++@r@GLOBAL\npush.i 0\nge.i\njt again", 0},
        {"return redirected onto itself", "again:\nload.i ++@r@GLOBAL\npop\nredirect again\nret", 0},
        {"call into itself", "call.drop $main@GLOBAL 0", 0},
        {"jump table", "again:\nload.i ++@r@GLOBAL\njtab again", 0},
    };
    // Set once for all cases, so it has to survive the releaseAll in each round; without it the
    // first loop would hang the test.
    rt().interpreter().setJumpBudget(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt().releaseAll();
        EXPECT_EQ(runSource(program(c.body), "loop"), runtime::kRunStop);
    }
}

// A literal push runs folded into the instruction after it, and a
// comparison together with its branch; a no-op in between keeps each
// instruction on its own. Both forms must leave the same records and
// reports for every kind of left operand. put.s stores any record as it is.
TEST_F(InterpreterTest, FoldedAndSeparateInstructionsAgree)
{
    // Small and extreme integers, a fraction, negative zero and a string make the operators meet
    // matching and mismatched operand types. The literals include both zeros, so div.f also runs
    // its rule for division by zero.
    const std::string lefts[] = {"push.i 7", "push.i -2147483648", "push.f 2.5", "push.f -0.0", "push.s \"ab\""};
    const std::string literals[] = {"push.i 3", "push.i 0", "push.i -1", "push.f 0.5", "push.f 0.0"};
    const std::string operators[] = {"add.i", "sub.i", "mul.i", "and", "lt.i", "le.i", "gt.i", "ge.i", "eq.i", "ne.i",
        "add.f", "sub.f", "mul.f", "div.f"};
    // What one run leaves behind: the record in @r, the record in @q after a trip through a typed
    // local, the number in @b and how many boxes were shown.
    struct Outcome {
        int type;
        int32_t bits;
        // 1 when the condition held, 2 when jf jumped, and 0 when the script stored nothing there.
        int32_t branch;
        int storedType;
        int32_t storedBits;
        size_t boxes;
    };
    // Starts each run with no globals and no boxes, so the outcome describes that run alone and
    // the box counts of two runs can be compared.
    auto outcome = [&](const std::string& body) {
        rt().releaseAll();
        host().dialogs().clearShown();
        runSource(program(body), "case");
        const runtime::ScriptValue* r = global("@r@GLOBAL");
        const runtime::ScriptValue* b = global("@b@GLOBAL");
        const runtime::ScriptValue* q = global("@q@GLOBAL");
        // A global that was never set gives type -1 instead of a null access, so a result missing
        // in just one of the two forms shows up as a difference.
        return Outcome {r ? r->type : -1, r ? r->i : 0, b ? b->i : 0, q ? q->type : -1, q ? q->i : 0, boxes().size()};
    };
    for (const auto& left : lefts) {
        for (const auto& literal : literals) {
            for (const auto& op : operators) {
                SCOPED_TRACE(left + " / " + literal + " / " + op);
                // The value; the value assigned to a local of its type (and
                // read back); the same comparison or value as a branch.
                const std::string type = op.back() == 'f' ? "f" : "i";
                // The gap goes between the literal and the operator, and again between the
                // operator and the put or jf that uses its result. An empty gap lets these
                // neighbours fold; a no-op in each place separates them. Nothing else differs
                // between the two programs.
                auto body = [&](const char* gap) {
                    return "locals int\n" + left + "\n" + literal + "\n" + gap + op + "\nput.s @r@GLOBAL\n" + left + "\n" +
                        literal + "\n" + gap + op + "\n" + gap + "put." + type + " _l:0\nload." + type +
                        " _l:0\nput.s @q@GLOBAL\n" + left + "\n" + literal + "\n" + gap + op + "\n" + gap +
                        "jf no\npush.i 1\nput.i @b@GLOBAL\njmp out\nno:\npush.i 2\nput.i @b@GLOBAL\nout:";
                };
                Outcome folded = outcome(body(""));
                Outcome separate = outcome(body("nop.191\n"));
                EXPECT_EQ(folded.type, separate.type);
                EXPECT_EQ(folded.bits, separate.bits);
                EXPECT_EQ(folded.branch, separate.branch);
                EXPECT_EQ(folded.storedType, separate.storedType);
                EXPECT_EQ(folded.storedBits, separate.storedBits);
                EXPECT_EQ(folded.boxes, separate.boxes);
            }
        }
    }
    // Text appended right after it is pushed: to a string on the stack, and
    // to a stack variable holding a string or a number.
    for (const auto& left : lefts) {
        SCOPED_TRACE(left + " / text");
        // The first half joins "xy" to a value on the stack, the second appends "zw" to a
        // variable. put.s stores the left operand unchanged, so the variable declared as an
        // integer really holds a float or a string in some rounds.
        auto body = [&](const char* gap) {
            return "locals int\n" + left + "\npush.s \"xy\"\n" + gap + "add.s\nput.s @r@GLOBAL\n" + left +
                "\nput.s _v:0\npush.s \"zw\"\n" + gap + "put.add.s _v:0\nload.s _v:0\nput.s @q@GLOBAL";
        };
        outcome(body(""));
        // Both texts are copied before the next run, which releases the globals they are read
        // from. The box count is saved for the same reason.
        std::string joined = globalText("@r@GLOBAL");
        std::string appended = globalText("@q@GLOBAL");
        size_t foldedBoxes = boxes().size();
        outcome(body("nop.191\n"));
        EXPECT_EQ(joined, globalText("@r@GLOBAL"));
        EXPECT_EQ(appended, globalText("@q@GLOBAL"));
        EXPECT_EQ(foldedBoxes, boxes().size());
    }
    // Add and subtract assignments of a literal, to a local and to a global,
    // dropping or keeping the result.
    for (const auto& left : lefts) {
        for (const char* op : {"add", "sub"}) {
            for (const char* form : {"put", "set"}) {
                SCOPED_TRACE(left + " / " + op + " / " + form);
                // For a left operand of 7, add gives 7 + 5 = 12 in the local and 7 - 5 = 2 in the
                // global; sub gives 2 and 12. The set form leaves its result on the stack, and
                // keep stores it in @b, so the branch field compares that result here. With put,
                // @b is never set and reads 0 in both runs.
                auto body = [&](const char* gap) {
                    std::string keep = std::string(form) == "set" ? "put.s @b@GLOBAL\n" : "";
                    return "locals int\n" + left + "\nput.s _v:0\npush.i 5\n" + gap + form + "." + op + ".i _v:0\n" + keep +
                        "load.i _v:0\nput.s @r@GLOBAL\n" + left + "\nput.s @g@GLOBAL\npush.i -5\n" + gap + form + "." + op +
                        ".i @g@GLOBAL\n" + keep;
                };
                Outcome folded = outcome(body(""));
                const runtime::ScriptValue* g = global("@g@GLOBAL");
                // @g is not part of Outcome, so its value is saved before the second run releases
                // it.
                int32_t foldedGlobal = g ? g->i : 0;
                Outcome separate = outcome(body("nop.191\n"));
                // The global is looked up again because the pointer from the first run refers to a
                // record that has since been released.
                g = global("@g@GLOBAL");
                EXPECT_EQ(folded.type, separate.type);
                EXPECT_EQ(folded.bits, separate.bits);
                EXPECT_EQ(folded.branch, separate.branch);
                EXPECT_EQ(foldedGlobal, g ? g->i : 0);
                EXPECT_EQ(folded.boxes, separate.boxes);
            }
        }
    }
}
