// Every assignment and element form, every comparison, the case tests, the
// button-handler and skip instructions, and the message instructions.
#include "script_fixture.h"

#include <variant>

using namespace quoril;
using quoril::testing::ScriptFixture;

namespace {

using Expected = std::variant<int32_t, float, std::string>;

// The alternative held by expected selects the check: int32_t and float also require the matching
// type tag on @r@GLOBAL, while a string compares the text alone. An integer literal therefore
// demands an integer variable, and a float result needs a float literal such as 2.5f.
struct Case {
    std::string name;
    std::string body; // leaves its result in @r@GLOBAL
    Expected expected;
};

// The newline put after the body lets it end in a bare label such as out:, which then marks the
// closing ret.
std::string program(const std::string& body)
{
    return ".entry main\n.function $main@GLOBAL\nmain:\n" + body + "\n    ret\n";
}

class OpcodeTableTest : public ScriptFixture {
protected:
    // The cases reuse the variable names @r, @v and @a in one runtime, so each starts by dropping
    // what the last one left. A case such as put.add.s on a new variable depends on @r not
    // existing yet.
    void check(const std::vector<Case>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + ":\n" + c.body);
            rt().releaseAll();
            host().dialogs().clearShown();
            runSource(program(c.body), "case");
            // Looked at before the result, so that a script error is reported with the text of its
            // first box and not just as a wrong or missing @r.
            EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0]);
            const runtime::ScriptValue* r = global("@r@GLOBAL");
            // The pointer is dereferenced below, so a missing result has to stop here. ASSERT
            // returns from check, which means the remaining cases of the list do not run.
            ASSERT_NE(r, nullptr);
            if (auto* i = std::get_if<int32_t>(&c.expected)) {
                EXPECT_EQ(r->type, runtime::kTypeInt);
                EXPECT_EQ(r->i, *i);
            } else if (auto* f = std::get_if<float>(&c.expected)) {
                EXPECT_EQ(r->type, runtime::kTypeFloat);
                // Allows a few units in the last place, so results that are not exact in binary do
                // not fail on rounding.
                EXPECT_FLOAT_EQ(r->f, *f);
            } else {
                // Script strings are held in CP932 while the expectations are UTF-8 literals,
                // hence the conversion. The type tag is not compared in this branch.
                EXPECT_EQ(base::cp932ToUtf8(r->text()), std::get<std::string>(c.expected));
            }
        }
    }
};

// Ends in a newline, as does f, so operands can be chained straight in front of an instruction:
// i(6) + "put.i ..." gives two lines.
std::string i(int v) { return "push.i " + std::to_string(v) + "\n"; }
// std::to_string writes six decimals, so 2.5f becomes push.f 2.500000; a value that needs more
// digits would reach the script rounded.
std::string f(float v) { return "push.f " + std::to_string(v) + "\n"; }

} // namespace

TEST_F(OpcodeTableTest, IntegerAssignmentForms)
{
    // a is the variable's old value and b the operand on the stack; result is a OP b, expected
    // from the set form and the put form alike.
    struct Op {
        const char* name;
        int a, b, result;
    };
    // The shl row shows that only the low five bits of the count matter: 34 acts as 2, so 3
    // becomes 12. The shr row keeps the sign, -16 >> 2 being -4, and 42 / 5 drops the remainder.
    const Op ops[] = {{"mul.i", 6, 7, 42}, {"div.i", 42, 5, 8}, {"mod.i", 42, 5, 2}, {"add.i", 40, 2, 42},
        {"sub.i", 44, 2, 42}, {"shl", 3, 34, 12}, {"shr", -16, 2, -4}, {"and", 12, 10, 8}, {"xor", 12, 10, 6},
        {"or", 12, 10, 14}};
    std::vector<Case> cases;
    for (const Op& op : ops) {
        // Order matters: a is stored in @v first, then b is left on the stack for the instruction
        // under test.
        std::string setup = i(op.a) + "put.i @v@GLOBAL\n" + i(op.b);
        // The set form leaves the new value; the put form drops it.
        cases.push_back({std::string("set.") + op.name, setup + "set." + op.name + " @v@GLOBAL\nput.i @r@GLOBAL", op.result});
        // Since the put form leaves nothing to store, the variable is loaded again to get the
        // result. A put that did leave its value would go unnoticed here, as the reload lies above
        // it.
        cases.push_back({std::string("put.") + op.name,
            setup + "put." + op.name + " @v@GLOBAL\nload.i @v@GLOBAL\nput.i @r@GLOBAL", op.result});
        // On a local variable too.
        cases.push_back({std::string("local set.") + op.name,
            "locals int\n" + i(op.a) + "put.i _v:0\n" + i(op.b) + "put." + op.name +
                " _v:0\nload.i _v:0\nput.i @r@GLOBAL",
            op.result});
    }
    cases.push_back({"set.i keeps the value on the stack", i(9) + "set.i @v@GLOBAL\nput.i @r@GLOBAL", 9});
    check(cases);
}

TEST_F(OpcodeTableTest, FloatAndStringAssignmentForms)
{
    // Most set forms work on @r itself and then pop the value they leave. Division by zero is
    // defined: 1 / 0 gives 100000, not infinity. An integer operand is converted, 1.0 + 2 giving
    // 3.0. The post-increment case pops the old 2 and loads again to see 3. In loads the prefix
    // acts on the value: ~0 is -1 and !3 is 0.
    std::vector<Case> cases = {
        {"set.f", f(2.5f) + "set.f @v@GLOBAL\nput.f @r@GLOBAL", 2.5f},
        {"set.mul.f", f(1.5f) + "put.f @r@GLOBAL\n" + f(4) + "set.mul.f @r@GLOBAL\npop", 6.0f},
        {"put.mul.f", f(1.5f) + "put.f @r@GLOBAL\n" + f(4) + "put.mul.f @r@GLOBAL", 6.0f},
        {"put.div.f", f(9) + "put.f @r@GLOBAL\n" + f(2) + "put.div.f @r@GLOBAL", 4.5f},
        {"set.div.f by zero", f(1) + "put.f @r@GLOBAL\n" + f(0) + "set.div.f @r@GLOBAL\npop", 100000.0f},
        {"put.add.f", f(1) + "put.f @r@GLOBAL\n" + f(0.5f) + "put.add.f @r@GLOBAL", 1.5f},
        {"set.add.f with an integer value", f(1) + "put.f @r@GLOBAL\n" + i(2) + "set.add.f @r@GLOBAL\npop", 3.0f},
        {"put.sub.f", f(1) + "put.f @r@GLOBAL\n" + f(0.25f) + "put.sub.f @r@GLOBAL", 0.75f},
        {"set.sub.f", f(1) + "put.f @r@GLOBAL\n" + f(2) + "set.sub.f @r@GLOBAL\npop", -1.0f},
        {"neg.f", f(2) + "neg.f\nput.f @r@GLOBAL", -2.0f},
        {"float load with negate", f(2) + "put.f @v@GLOBAL\nload.f -@v@GLOBAL\nput.f @r@GLOBAL", -2.0f},
        {"float post-increment", f(2) + "put.f @v@GLOBAL\nload.f @v@GLOBAL++\npop\nload.f @v@GLOBAL\nput.f @r@GLOBAL",
            3.0f},
        {"set.s", "push.s \"x\"\nset.s @r@GLOBAL\npop", std::string("x")},
        {"set.add.s", "push.s \"a\"\nput.s @r@GLOBAL\npush.s \"b\"\nset.add.s @r@GLOBAL\npop", std::string("ab")},
        {"put.add.s on a new variable", "push.s \"b\"\nput.add.s.s @r@GLOBAL", std::string("b")},
        {"neg.i", i(5) + "neg.i\nput.i @r@GLOBAL", -5},
        {"bitwise not in a load", i(0) + "put.i @v@GLOBAL\nload.i ~@v@GLOBAL\nput.i @r@GLOBAL", -1},
        {"logical not in a load", i(3) + "put.i @v@GLOBAL\nload.i !@v@GLOBAL\nput.i @r@GLOBAL", 0},
        {"nops leave the stack", i(4) + "nop.191\nnop.1a8\nnop.1a9\nput.i @r@GLOBAL", 4},
    };
    check(cases);
}

TEST_F(OpcodeTableTest, ArrayAssignmentSharesTheObject)
{
    std::vector<Case> cases;
    // The first entry is the type suffix of the instructions, the second the system call that
    // creates an array of that type.
    const char* kinds[][3] = {{"ia", "0x96B07AEE", "i"}, {"fa", "0xA6AC6CCC", "f"}, {"sa", "0x1F57B724", "s"}};
    for (auto& k : kinds) {
        // Pushes the size 2 and makes the call with one argument, which leaves the new array on
        // the stack.
        std::string make = i(2) + "sys " + k[1] + " 1\n";
        // set keeps the array on the stack for the put that follows, so @a and @b end up naming
        // one object and eq gives 1.
        std::string body = make + "set." + k[0] + " @a@GLOBAL\nput." + k[0] + " @b@GLOBAL\nload." + k[0] +
            " @a@GLOBAL\nload." + k[0] + " @b@GLOBAL\neq." + k[0] + "\nput.i @r@GLOBAL";
        cases.push_back({std::string("eq.") + k[0] + " same object", body, 1});
        // make runs twice here, giving two arrays of the same size with nothing written to either.
        // They still compare unequal, so the comparison goes by identity and not by contents.
        std::string other = make + "put." + k[0] + " @a@GLOBAL\n" + make + "put." + k[0] + " @b@GLOBAL\nload." + k[0] +
            " @a@GLOBAL\nload." + k[0] + " @b@GLOBAL\nne." + k[0] + "\nput.i @r@GLOBAL";
        cases.push_back({std::string("ne.") + k[0] + " two objects", other, 1});
    }
    check(cases);
}

TEST_F(OpcodeTableTest, ElementForms)
{
    // a = int[3], a[1] = A, then a[1] OP= B; @r is the instruction's result,
    // @e the element afterwards.
    struct Op {
        const char* name;
        int a, b, element, result;
    };
    // After eset only mul.i leaves the new element: 6 * 7 stores 42 and leaves 42. The other
    // operators leave the operand B, so div.i with 42 and 5 stores 8 but leaves 5. Division by
    // zero does not fail: 7 / 0 stores 70000 and 42 mod 0 stores 0.
    const Op ops[] = {{"mul.i", 6, 7, 42, 42}, {"div.i", 42, 5, 8, 5}, {"div.i", 7, 0, 70000, 0},
        {"mod.i", 42, 5, 2, 5}, {"mod.i", 42, 0, 0, 0}, {"add.i", 40, 2, 42, 2}, {"sub.i", 44, 2, 42, 2},
        {"shl", 3, 2, 12, 2}, {"shr", -16, 2, -4, 2}, {"and", 12, 10, 8, 10}, {"xor", 12, 10, 6, 10},
        {"or", 12, 10, 14, 10}, {"i", 1, 9, 9, 9}};
    std::vector<Case> cases;
    for (const Op& op : ops) {
        // An element store takes the value pushed first and the index on top. The setup therefore
        // pushes A and 1 to fill a[1], then B and 1, ready for the instruction under test.
        std::string setup = i(3) + "sys 0x96B07AEE 1\nput.ia @a@GLOBAL\n" + i(op.a) + i(1) + "eput.i @a@GLOBAL[]\n" +
            i(op.b) + i(1);
        std::string readBack = i(1) + "eload.i @a@GLOBAL[]\n";
        cases.push_back({std::string("eset.") + op.name, setup + "eset." + op.name + " @a@GLOBAL[]\nput.i @r@GLOBAL",
            op.result});
        cases.push_back({std::string("eput.") + op.name + " element",
            setup + "eput." + op.name + " @a@GLOBAL[]\n" + readBack + "put.i @r@GLOBAL", op.element});
    }
    // A float[2] with a[0] = 3, the left operand of the arithmetic cases below.
    std::string floats = i(2) + "sys 0xA6AC6CCC 1\nput.fa @a@GLOBAL\n" + f(3) + i(0) + "eput.f @a@GLOBAL[]\n";
    std::string readBack = i(0) + "eload.f @a@GLOBAL[]\nput.f @r@GLOBAL";
    cases.push_back({"eput.mul.f takes an integer value", floats + i(2) + i(0) + "eput.mul.f @a@GLOBAL[]\n" + readBack, 6.0f});
    cases.push_back({"eput.div.f", floats + f(2) + i(0) + "eput.div.f @a@GLOBAL[]\n" + readBack, 1.5f});
    // Zero divisors give a different number here than for a plain variable: 3 / 0 is 30000, while
    // 1 / 0 in set.div.f is 100000.
    cases.push_back({"eput.div.f by zero", floats + f(0) + i(0) + "eput.div.f @a@GLOBAL[]\n" + readBack, 30000.0f});
    cases.push_back({"eput.sub.f", floats + f(0.5f) + i(0) + "eput.sub.f @a@GLOBAL[]\n" + readBack, 2.5f});
    // The expected 0.5 is the operand alone and not 3 + 0.5, as this instruction overwrites the
    // element.
    cases.push_back({"eput.add.f stores", floats + f(0.5f) + i(0) + "eput.add.f @a@GLOBAL[]\n" + readBack, 0.5f});
    cases.push_back({"eset.f keeps the value", floats + f(7) + i(1) + "eset.f @a@GLOBAL[]\nput.f @r@GLOBAL", 7.0f});
    cases.push_back({"float element post-increment", floats + i(0) + "eload.f @a@GLOBAL[]++\npop\n" + readBack, 4.0f});
    std::string strings = i(2) + "sys 0x1F57B724 1\nput.sa @a@GLOBAL\npush.s \"ab\"\n" + i(1) + "eput.s @a@GLOBAL[]\n";
    cases.push_back({"eset.s", strings + "push.s \"x\"\n" + i(0) + "eset.s @a@GLOBAL[]\nput.s @r@GLOBAL", std::string("x")});
    // Unlike the integer eset.add.i, which leaves its operand, this one leaves the joined string:
    // "ab" and "cd" give "abcd".
    cases.push_back({"eset.add.s gives the new string",
        strings + "push.s \"cd\"\n" + i(1) + "eset.add.s @a@GLOBAL[]\nput.s @r@GLOBAL", std::string("abcd")});
    cases.push_back({"eput.add.s", strings + "push.s \"!\"\n" + i(1) + "eput.add.s @a@GLOBAL[]\n" + i(1) +
            "eload.s @a@GLOBAL[]\nput.s @r@GLOBAL",
        std::string("ab!")});
    // The sizes are pushed as 4, 3, 2, but the first index pushed belongs to the last size. So 3
    // wraps in 2 to 1, -1 wraps in 3 to 2, and 6 wraps in 4 to 2, which is the element read back
    // with 1, 2, 2.
    cases.push_back({"three indices wrap in every dimension",
        i(4) + i(3) + i(2) + "sys 0x96B07AEE 3\nput.ia @a@GLOBAL\n" + i(5) + i(3) + i(-1) + i(6) +
            "eput.i @a@GLOBAL[][][]\n" + i(1) + i(2) + i(2) + "eload.i @a@GLOBAL[][][]\nput.i @r@GLOBAL",
        5});
    check(cases);
}

TEST_F(OpcodeTableTest, Comparisons)
{
    // Results for left < right, equal, left > right. "True" is -1 for lt.f,
    // ge.i and ge.f, and string relations ignore case.
    struct Row {
        const char* op;
        int less, equal, greater;
    };
    // Scripts can use these results as numbers, so the exact value is checked and not just zero
    // against nonzero: le.i gives 1 where ge.i gives -1.
    const Row rows[] = {{"le.i", 1, 1, 0}, {"lt.i", 1, 0, 0}, {"ge.i", 0, -1, -1}, {"gt.i", 0, 0, 1}, {"eq.i", 0, 1, 0},
        {"ne.i", 1, 0, 1}, {"le.f", 1, 1, 0}, {"lt.f", -1, 0, 0}, {"ge.f", 0, -1, -1}, {"gt.f", 0, 0, 1},
        {"eq.f", 0, 1, 0}, {"ne.f", 1, 0, 1}, {"le.s", 1, 1, 0}, {"lt.s", 1, 0, 0}, {"ge.s", 0, 1, 1},
        {"gt.s", 0, 0, 1}, {"eq.s", 0, 1, 0}, {"ne.s", 1, 0, 1}};
    std::vector<Case> cases;
    for (const Row& row : rows) {
        char type = std::string(row.op).back();
        // Maps 1, 2, 3 to operands in the same order for each type: the integers themselves, 1.5,
        // 2.5, 3.5 for floats, and "B", "C", "D" for strings.
        auto operand = [&](int v) {
            if (type == 'i')
                return i(v);
            if (type == 'f')
                return f(static_cast<float>(v) + 0.5f);
            return std::string("push.s \"") + static_cast<char>('A' + v) + "\"\n";
        };
        // The left operand is pushed first, so 1 then 2 tests 1 OP 2.
        cases.push_back({std::string(row.op) + " less", operand(1) + operand(2) + row.op + "\nput.i @r@GLOBAL", row.less});
        cases.push_back({std::string(row.op) + " equal", operand(2) + operand(2) + row.op + "\nput.i @r@GLOBAL", row.equal});
        cases.push_back({std::string(row.op) + " greater", operand(3) + operand(2) + row.op + "\nput.i @r@GLOBAL", row.greater});
    }
    check(cases);
}

TEST_F(OpcodeTableTest, CaseTestsCompareTheSubject)
{
    // Subject 5 against the top value: each test falls through (result 1)
    // or jumps (result 0).
    struct Row {
        const char* op;
        int top;
        int fallsThrough;
    };
    // case.ne is named after its jump: it falls through when the values are equal. The other four
    // fall through when their relation holds with the subject on the left, so case.lt with 7
    // passes because 5 < 7, and with 5 it jumps.
    const Row rows[] = {{"case.ne", 5, 1}, {"case.ne", 4, 0}, {"case.lt", 7, 1}, {"case.lt", 5, 0}, {"case.gt", 3, 1},
        {"case.gt", 5, 0}, {"case.ge", 5, 1}, {"case.ge", 6, 0}, {"case.le", 5, 1}, {"case.le", 4, 0}};
    std::vector<Case> cases;
    for (const Row& row : rows) {
        // Both paths pop the subject before they store their result, and the jmp keeps the passing
        // path from running on into no.
        std::string body = i(5) + "switch s\ns:\n" + i(row.top) + row.op + " no\npop\n" + i(1) +
            "put.i @r@GLOBAL\njmp out\nno:\npop\n" + i(0) + "put.i @r@GLOBAL\nout:";
        cases.push_back({std::string(row.op) + " " + std::to_string(row.top), body, row.fallsThrough});
    }
    cases.push_back({"string subject ignores case",
        "push.s \"Abc\"\nswitch s\ns:\npush.s \"aBC\"\ncase.ne no\npop\n" + i(1) +
            "put.i @r@GLOBAL\njmp out\nno:\npop\n" + i(0) + "put.i @r@GLOBAL\nout:",
        1});
    check(cases);
}

TEST_F(OpcodeTableTest, PendingButtonFlagsJumpAtOnce)
{
    const char* source = R"(
.entry main
.function $main@GLOBAL
main:
    %s hit
    push.i 0
    put.i @r@GLOBAL
    ret
hit:
    push.i 1
    put.i @r@GLOBAL
    ret
)";
    struct Row {
        const char* op;
        int32_t runtime::ScriptThread::*flag;
        int expected;
    };
    // on.all reacts to the right button's flag as well, while on.middle ignores a pending left
    // flag; that last row shows each flag counts only for its own button.
    const Row rows[] = {{"on.left", &runtime::ScriptThread::leftFlag, 1},
        {"on.middle", &runtime::ScriptThread::middleFlag, 1}, {"on.right", &runtime::ScriptThread::rightFlag, 1},
        {"on.all", &runtime::ScriptThread::rightFlag, 1}, {"on.middle", &runtime::ScriptThread::leftFlag, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        rt().releaseAll();
        char text[512];
        std::snprintf(text, sizeof text, source, row.op);
        addObject("flags", text);
        start("flags");
        // Set after start and before the first cycle, so the flag is already pending when the on
        // instruction executes. The script has no wait, so only a jump made by that instruction
        // itself can reach hit.
        rt().threads().main()->*row.flag = 123;
        cycle();
        EXPECT_EQ(globalInt("@r@GLOBAL"), row.expected);
    }
}

TEST_F(OpcodeTableTest, HandlersAreClearedAndSkipJumpsAhead)
{
    // The value of @r tells the outcomes apart: 1 when skip jumps to the label given by skip.set,
    // 0 when it runs on into the next line, 2 when the handler is reached. The body ends without
    // ret because program adds one.
    runSource(program(R"(
    on.left never
    on.clear
    skip.set ahead
    skip
    push.i 0
    put.i @r@GLOBAL
    ret
never:
    push.i 2
    put.i @r@GLOBAL
    ret
ahead:
    push.i 1
    put.i @r@GLOBAL)"));
    EXPECT_EQ(globalInt("@r@GLOBAL"), 1);
}

TEST_F(OpcodeTableTest, MessageInstructionsReachTheConsoleHooks)
{
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, std::vector<int32_t>>> controls;
    // The first call of message sees 1 and reports busy; the second sees 0 and accepts the text.
    int busy = 1;
    struct Console final : runtime::MessageSink {
        std::vector<std::string>& messages;
        std::vector<std::pair<std::string, std::vector<int32_t>>>& controls;
        int& busy;
        Console(std::vector<std::string>& m, std::vector<std::pair<std::string, std::vector<int32_t>>>& c, int& b)
            : messages(m), controls(c), busy(b)
        {
        }
        // Returning true makes the interpreter run msg again later, so pending must stay untouched
        // until then. Once the text is taken it is cleared, or the next message would start with
        // it.
        bool message(std::string& pending) override
        {
            if (busy-- > 0)
                return true; // the console is still showing: run the instruction again
            messages.push_back(base::cp932ToUtf8(pending));
            pending.clear();
            return false;
        }
        void control(std::string_view control, std::span<const runtime::ScriptValue> values) override
        {
            std::vector<int32_t> ints;
            // Reading the integer member is enough because the script pushes nothing but integers.
            for (const auto& v : values)
                ints.push_back(v.i);
            controls.emplace_back(std::string(control), ints);
        }
    } console(messages, controls, busy);
    rt().interpreter().messages().set(&console);
    // The two text lines gather in one pending message that msg delivers. Control "c" takes both
    // pushed values, while "q" takes none and leaves the 30 for the final pop.
    addObject("msg", program(R"(
    text "こんにちは"
    text "、世界"
    msg
    push.i 10
    push.i 20
    msgctl "c"
    push.i 30
    msgctl "q"
    pop)"));
    start("msg");
    cycle();
    EXPECT_TRUE(messages.empty()) << "a busy console makes the thread wait";
    // msg runs again with the console free, and the rest of the script follows in the same cycle.
    cycle(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "こんにちは、世界");
    ASSERT_EQ(controls.size(), 2u);
    // The values arrive from the top of the stack down, so pushing 10 and then 20 gives {20, 10}.
    EXPECT_EQ(controls[0], std::make_pair(std::string("c"), std::vector<int32_t> {20, 10}));
    EXPECT_EQ(controls[1], std::make_pair(std::string("q"), std::vector<int32_t> {}));
    EXPECT_TRUE(boxes().empty());
}
