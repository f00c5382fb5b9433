// The assembler's encoding of instructions, operands and header directives.
#include "quoril-asm/script_assembly.h"

#include "code_builder.h"

#include "base/cp932.h"
#include "base/name_hash.h"
#include "runtime/object_file.h"

#include <gtest/gtest.h>

namespace {

using namespace quoril;
using tools::test::Code;

// Assembles short sources and compares the result with code bytes written field by field through
// Code, or with the fields of the parsed object. The sources pass through assembleImage, which
// lets the runtime's own parser read the assembler's output, so header, function table and code
// are checked as the runtime sees them; codeOf narrows that to the code bytes. The test of
// trailing bytes calls the assembler directly, because it needs the raw file as well.
runtime::ObjectImage assembleImage(const std::string& source, bool forceScrambled = false)
{
    auto result = tools::assemble(source, runtime::builtInScrambleKey(), forceScrambled);
    for (const auto& e : result.errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.message;
    auto parsed = runtime::parseObject(result.bytes, runtime::builtInScrambleKey());
    EXPECT_TRUE(parsed.ok()) << parsed.problem().text();
    // The failures above are not fatal, so a failed parse still returns here, with an empty image.
    // Tests that index into functions must therefore assert its size first.
    return parsed ? parsed.value() : runtime::ObjectImage {};
}

std::vector<uint8_t> codeOf(const std::string& source) { return assembleImage(source).code; }

struct EncodingCase {
    const char* source;
    // Code converts to this vector implicitly, which lets the tables below give a chain of Code
    // calls as the expected bytes.
    std::vector<uint8_t> code;
};

// Flags word: increment bits 0-2, unary 3-4, class 5-7, type 8-10, indices 11-12.
constexpr uint16_t kGlobal = 1 << 5, kThread = 2 << 5, kStack = 3 << 5;
// Int is type 0 and adds no bit, so load.i leaves bits 8-10 clear. A float on the stack has the
// flags 0x60 | 0x100 = 0x160.
constexpr uint16_t kFloat = 1 << 8, kString = 2 << 8;

TEST(tools_asm_encoding, EachOperandKind)
{
    // Quoted text is stored with a closing zero that its length counts, so "A" has length 2 and ""
    // has length 1; the raw form stores neither the zero nor its count. The cache word of a call
    // is written last in the source but stored between the hash and the argument count, and is 0
    // when not given.
    const EncodingCase cases[] = {
        {"push.i -5", Code().u16(0x800).u32(0xFFFFFFFB)},
        {"push.i 0xFFFFFFFF", Code().u16(0x800).u32(0xFFFFFFFF)},
        {"push.f 1.5", Code().u16(0x803).u32(0x3FC00000)},
        {"push.f -2", Code().u16(0x803).u32(0xC0000000)},
        {"push.f raw 0x7FC00001", Code().u16(0x803).u32(0x7FC00001)},
        {"push.s \"A\"", Code().u16(0x801).u16(2).text("A").u8(0)},
        {"push.s \"\"", Code().u16(0x801).u16(1).u8(0)},
        {"text raw \"ab\"", Code().u16(0x840).u16(2).text("ab")},
        {"msgctl raw \"\"", Code().u16(0x842).u16(0)},
        {"line 12", Code().u16(0x83A).u16(12)},
        {"locals int float string intarray floatarray stringarray",
            Code().u16(0x829).u16(6).u8(0).u8(1).u8(2).u8(3).u8(4).u8(5)},
        {"params i f 9", Code().u16(0x836).u16(3).u8(0).u8(1).u8(9)},
        {"locals", Code().u16(0x829).u16(0)},
        {"call $f@GLOBAL 2", Code().u16(0x80F).u32(base::nameHash("$f@GLOBAL")).u32(0).u16(2)},
        {"call.drop 0x1234 0 cache=0x99", Code().u16(0x810).u32(0x1234).u32(0x99).u16(0)},
        {"sys 0x6E83677A 1", Code().u16(0x834).u32(0x6E83677A).u16(1)},
        {"sys.drop set_variable 2", Code().u16(0x835).u32(0xCD290AEF).u16(2)},
        {"mul.f", Code().u16(0x101)},
        {"ret", Code().u16(0x82B)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(codeOf(c.source), c.code);
    }
}

TEST(tools_asm_encoding, VariableReferences)
{
    // A unary minus and a decrement share a character, and the source is read from the outside in:
    // ---_i is minus (1 << 3) applied to a prefix decrement (2), while -_i:1-- is minus with a
    // postfix decrement (4). The sigil picks the class: @ global, % thread, _ stack, and # leaves
    // the class bits 0.
    const EncodingCase cases[] = {
        {"load.i @score@GLOBAL", Code().u16(0x802).var(kGlobal, "@score@GLOBAL", 0)},
        {"load.f _x:-2", Code().u16(0x802).var(kStack | kFloat, "_x", -2)},
        {"load.i ++_i:0", Code().u16(0x802).var(kStack | 1, "_i", 0)},
        {"load.i --_i:0", Code().u16(0x802).var(kStack | 2, "_i", 0)},
        {"load.i _i:1++", Code().u16(0x802).var(kStack | 3, "_i", 1)},
        {"load.i -_i:1--", Code().u16(0x802).var(kStack | 1 << 3 | 4, "_i", 1)},
        {"load.i ---_i:1", Code().u16(0x802).var(kStack | 1 << 3 | 2, "_i", 1)},
        {"load.i !#flag:7", Code().u16(0x802).var(2 << 3, "#flag", 7)},
        {"load.i ~%t", Code().u16(0x802).var(kThread | 3 << 3, "%t", 0)},
        {"load.s @0x11F91FD3", Code().u16(0x802).u16(kGlobal | kString).u32(0x11F91FD3).u16(0)},
        {"eload.s @names@GLOBAL[][]", Code().u16(0x837).var(kGlobal | kString | 2 << 11, "@names@GLOBAL", 0)},
        {"eput.shl @a@GLOBAL:3[]", Code().u16(0x300).var(kGlobal | 1 << 11, "@a@GLOBAL", 3)},
        // An assignment's mnemonic gives the type; a ".T" suffix overrides it.
        {"set.f @x@GLOBAL", Code().u16(0x1B1).var(kGlobal | kFloat, "@x@GLOBAL", 0)},
        {"set.i.f @x@GLOBAL", Code().u16(0x1B0).var(kGlobal | kFloat, "@x@GLOBAL", 0)},
        {"put.add.s %s", Code().u16(0x232).var(kThread | kString, "%s", 0)},
        {"set.ia @a@GLOBAL", Code().u16(0x1B3).var(kGlobal | 3 << 8, "@a@GLOBAL", 0)},
        {"load raw 0x1234 0xDEADBEEF -1", Code().u16(0x802).u16(0x1234).u32(0xDEADBEEF).u16(0xFFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(codeOf(c.source), c.code);
    }
}

TEST(tools_asm_encoding, JumpsCountFromTheEndOfTheirOperand)
{
    // jmp at 0 ends at 6; jt at 6 ends at 12; jtab at 12 has entries ending
    // at 20 and 24; "end" is 24.
    auto code = codeOf(R"(
top:    jmp top
        jt end
        jtab top end
end:
        jmp -6          ; a number is the stored offset itself
)");
    // A stored offset is the target minus the end of its own operand: jt gives 24 - 12 = 12, and
    // the two table entries give 0 - 20 = -20 and 24 - 24 = 0. Entries of one table thus store
    // different offsets even for the same target.
    std::vector<uint8_t> expected = Code()
                                        .u16(0x82C).u32(static_cast<uint32_t>(-6))
                                        .u16(0x82D).u32(12)
                                        .u16(0x850).u16(2).u32(static_cast<uint32_t>(-20)).u32(0)
                                        .u16(0x82C).u32(static_cast<uint32_t>(-6));
    EXPECT_EQ(code, expected);
}

TEST(tools_asm_encoding, DataDirectivesTakeNumbersAndLabels)
{
    auto code = codeOf(R"(
        .byte 1 0xFF
        .u16 -1 here
here:   .u32 here 7
        .i32 -2
)");
    // A label in a data directive gives its offset from the start of the code, not a distance. Two
    // bytes and two 16-bit words come before "here", so it is 6 in both widths.
    std::vector<uint8_t> expected =
        Code().u8(1).u8(0xFF).u16(0xFFFF).u16(6).u32(6).u32(7).u32(0xFFFFFFFE);
    EXPECT_EQ(code, expected);
}

TEST(tools_asm_encoding, NamesHashAsWrittenInCp932)
{
    // Fixes the hash itself to a known value. The other expectations call nameHash too and would
    // not notice if the function changed.
    EXPECT_EQ(base::nameHash("abc"), 0x352441C2u);
    auto image = assembleImage(R"(
.function abc
.function $Main@GLOBAL
.function $main@GLOBAL
.function $関数@GLOBAL
.function 0x352441C2
)");
    ASSERT_EQ(image.functions.size(), 5u);
    EXPECT_EQ(image.functions[0].hash, 0x352441C2u);
    EXPECT_EQ(image.functions[1].hash, base::nameHash("$Main@GLOBAL"));
    EXPECT_EQ(image.functions[2].hash, base::nameHash("$main@GLOBAL"));
    EXPECT_NE(image.functions[1].hash, image.functions[2].hash) << "no case folding";
    EXPECT_EQ(image.functions[3].hash, base::nameHash(base::utf8ToCp932("$関数@GLOBAL")));
    // The hash written as a number equals that of "abc" in the first entry, and both entries stay:
    // the table is not reduced to one entry per hash.
    EXPECT_EQ(image.functions[4].hash, 0x352441C2u);
    EXPECT_EQ(codeOf("load.i @変数@GLOBAL"), static_cast<std::vector<uint8_t>>(Code().u16(0x802).u16(kGlobal).u32(
                                                   base::nameHash(base::utf8ToCp932("@変数@GLOBAL"))).u16(0)));
}

TEST(tools_asm_encoding, FunctionsEntryAndHeader)
{
    // A function without an offset starts where the directive stands. Each ret takes 2 bytes, so
    // $init is at 0, $main at 2 and "back" at 4. The entry names $main before it is defined, so
    // names must be resolved after the whole source is read.
    auto image = assembleImage(R"(
.readmarks 3
.entry $main@GLOBAL
.function $init@GLOBAL
    ret
.function $main@GLOBAL
    ret
.function 0x12345678 offset=0x40
.function 0x9 offset=back
back:
)");
    ASSERT_EQ(image.functions.size(), 4u);
    EXPECT_EQ(image.functions[0].hash, base::nameHash("$init@GLOBAL"));
    EXPECT_EQ(image.functions[0].offset, 0u);
    EXPECT_EQ(image.functions[1].hash, base::nameHash("$main@GLOBAL"));
    EXPECT_EQ(image.functions[1].offset, 2u);
    EXPECT_EQ(image.functions[2].hash, 0x12345678u);
    EXPECT_EQ(image.functions[2].offset, 0x40u);
    EXPECT_EQ(image.functions[3].offset, 4u);
    EXPECT_EQ(image.entry, 2u);
    EXPECT_EQ(image.readMarkCount, 3);
    EXPECT_FALSE(image.scrambled);

    EXPECT_EQ(assembleImage("ret").entry, runtime::kNoEntry);
    EXPECT_EQ(assembleImage(".entry none\nret").entry, runtime::kNoEntry);
    EXPECT_EQ(assembleImage(".entry 0x10\nret").entry, 0x10u);
    EXPECT_EQ(assembleImage("ret\nhere: ret\n.entry here").entry, 2u);
    EXPECT_TRUE(assembleImage(".scrambled\nret").scrambled);
    EXPECT_TRUE(assembleImage("ret", true).scrambled);
}

TEST(tools_asm_encoding, BytesAfterTheCode)
{
    auto result = tools::assemble("ret\n.trailing\n.byte 1 2 3", runtime::builtInScrambleKey());
    ASSERT_TRUE(result.ok);
    auto image = runtime::parseObject(result.bytes, runtime::builtInScrambleKey());
    ASSERT_TRUE(image.ok());
    // The opcode 0x082B of ret, low byte first. The trailing bytes must not count as code, so they
    // are looked for at the end of the file instead.
    EXPECT_EQ(image->code, std::vector<uint8_t>({0x2B, 0x08}));
    EXPECT_EQ(std::vector<uint8_t>(result.bytes.end() - 3, result.bytes.end()), std::vector<uint8_t>({1, 2, 3}));
}

} // namespace
