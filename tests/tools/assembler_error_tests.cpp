// Assembler diagnostics: each names the line and what is wrong.
#include "quoril-asm/script_assembly.h"

#include <gtest/gtest.h>

namespace {

using namespace quoril;

// Feeds the assembler short sources that must fail and checks what it reports. The first test runs
// a table of sources with one fault apiece, pairs them with a line number counted from 1 and a
// piece of the message, and expects no bytes back. The second puts several faults into one source,
// to show that assembling carries on past a bad line.
struct ErrorCase {
    const char* source;
    int line;
    const char* message; // a part of the expected message
};

TEST(tools_asm_errors, NameTheLineAndTheFault)
{
    const ErrorCase cases[] = {
        {"push.i 1\nfoo 3", 2, "unknown instruction 'foo'"},
        {"load.i.q @x", 1, "unknown instruction 'load.i.q'"},
        {"ret\n  jmp nowhere", 2, "undefined label 'nowhere'"},
        {".entry start\nret", 1, "undefined label 'start'"},
        {".function 0x1 offset=gone", 1, "undefined label 'gone'"},
        {"push.i abc", 1, "expected an integer, got 'abc'"},
        {"push.i 0x100000000", 1, "out of range"},
        {"line 70000", 1, "out of range"},
        {"push.f 1.5.5", 1, "expected a float"},
        {"call $f@GLOBAL", 1, "missing a 16-bit count"},
        {"ret 5", 1, "unexpected operand '5'"},
        {"jmp 12abc", 1, "expected a jump target"},
        {"load.i _i", 1, "needs its slot"},
        {"load @x@GLOBAL", 1, "load needs a value type"},
        {"load.i x", 1, "is not a variable"},
        {"load.i _a[]:0", 1, "write the slot before the indices"},
        {"load.i ++@x@GLOBAL++", 1, "both a prefix and a postfix"},
        {"load.i @x@GLOBAL:99999", 1, "bad slot"},
        {"set.i.f raw 0 0 0", 1, "drop the type suffix"},
        {"push.s \"abc", 1, "not closed"},
        {"push.s abc", 1, "expected a quoted text"},
        {"push.s \"\\q\"", 1, "unknown escape \\q"},
        {"push.s \"\\x4\"", 1, "two hex digits"},
        {"push.s \"\xF0\x9F\x98\x80\"", 1, "U+1F600 has no CP932 form"},
        {"push.s \"\xFF\"", 1, "not valid UTF-8"},
        {"locals int bool", 1, "unknown type 'bool'"},
        {"sys no_such_call 1", 1, "unknown system call 'no_such_call'"},
        {"a:\nret\na:", 3, "'a' is already defined on line 1"},
        {".function $f@GLOBAL\nret\n.function $f@GLOBAL\nret\n.entry $f@GLOBAL", 5, "more than one function"},
        {".bogus 1", 1, "unknown directive '.bogus'"},
        {".entry none\n.entry none", 2, ".entry is given twice"},
        {".trailing\nret", 2, "cannot follow .trailing"},
        {".trailing\nx:", 2, "labels cannot be placed after .trailing"},
        {".u16 0x10000", 1, "does not fit in 16 bits"},
        {".byte", 1, "needs at least one value"},
        {"\"text\"", 1, "not with text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto result = tools::assemble(c.source, runtime::builtInScrambleKey());
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.bytes.empty());
        // Ends the whole test when the count is off, because the checks below read errors[0].
        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_EQ(result.errors[0].line, c.line);
        EXPECT_NE(result.errors[0].message.find(c.message), std::string::npos) << result.errors[0].message;
    }
}

TEST(tools_asm_errors, EveryBadLineIsReported)
{
    auto result = tools::assemble("push.i x\nret\nnope\njmp missing\n", runtime::builtInScrambleKey());
    ASSERT_EQ(result.errors.size(), 3u);
    EXPECT_EQ(result.errors[0].line, 1);
    EXPECT_EQ(result.errors[1].line, 3);
    EXPECT_EQ(result.errors[2].line, 4);
}

} // namespace
