// assemble(disassemble(x)) == x for hand-written, scrambled, damaged and
// random objects, and what the listing shows for code it cannot decode.
#include "quoril-asm/script_assembly.h"

#include "code_builder.h"

#include "base/byte_reader.h"
#include "runtime/opcodes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace quoril;
using tools::test::Code;
using tools::test::objectFile;

// Lists `object`, assembles the listing and expects the same bytes; returns
// the listing.
std::string roundTrip(const std::vector<uint8_t>& object, const runtime::ScrambleKey& key = runtime::builtInScrambleKey())
{
    // A failure here does not stop the test, so the callers can still look for parts in whatever
    // listing came back.
    std::string listing, error;
    EXPECT_TRUE(tools::disassemble(object, key, listing, error)) << error;
    // Needs the key that the object was listed with, or a scrambled object would come back with
    // different code bytes.
    auto again = tools::assemble(listing, key);
    for (const auto& e : again.errors)
        ADD_FAILURE() << "listing line " << e.line << ": " << e.message << "\n" << listing;
    // Compares inside EXPECT_TRUE so that a mismatch prints the listing and not two long byte
    // vectors.
    EXPECT_TRUE(again.bytes == object) << listing;
    return listing;
}

std::vector<uint8_t> assembled(const std::string& source, const runtime::ScrambleKey& key = runtime::builtInScrambleKey())
{
    auto result = tools::assemble(source, key);
    for (const auto& e : result.errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.message;
    // Empty if the source had errors; the failures added above then tell why the checks that
    // follow fail too.
    return result.bytes;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The label start and the function $main@GLOBAL share one offset: $init takes 6 bytes for push.i,
// 10 for put.i and 2 for ret, so both stand at 18. The scene also mixes jumps backward and
// forward, a jump table and the handler instructions, so that labels are needed by several kinds
// of operand.
constexpr const char* kScene = R"(
; A small scene: counters, text, arrays, a switch, button handlers, messages.
.readmarks 4
.entry start

.function $init@GLOBAL
    push.i 0
    put.i @count@GLOBAL
    ret

.function $main@GLOBAL
start:
    locals int float string
    line 1
    push.i 10
    put.i _n:0
loop:
    load.i _n:0--
    jf done
    load.i ++@count@GLOBAL
    pop
    jmp loop
done:
    line 2
    push.f 0.5
    load.f -_x:1
    add.f
    put.f _x:1
    push.s "名前"
    push.s "さん\t\"様\""
    add.s
    put.add.s _s:2
    push.i 4
    sys 0x96B07AEE 1
    put.ia @arr@GLOBAL
    push.i 7
    push.i 2
    eput.i @arr@GLOBAL[]
    push.i -1
    eload.i @arr@GLOBAL[]++
    switch cases
one:
    push.i 1
    jmp endsw
two:
    push.i 2
    jmp endsw
cases:
    push.i 1
    case.ne next
    pop
    jmp one
next:
    push.i 5
    case.lt endsw
    pop
    jmp two
endsw:
    pop
    load.i @count@GLOBAL
    jtab one two endsw
    on.left clicked
    on.all clicked
    on.clear
    skip.set clicked
    redirect clicked
    line 3
    text "こんにちは、"
    msgctl "d"
    text "世界\n"
    msg
clicked:
    push.i 1
    call.drop $sub@GLOBAL 1
    ret

.function $sub@GLOBAL
    params int
    load.i _p:-2
    itof
    ftoi
    neg.i
    put.i @r@GLOBAL
    ret
)";

TEST(tools_round_trip, HandWrittenScene)
{
    auto object = assembled(kScene);
    std::string listing = roundTrip(object);
    // The listing is stable: listing its own object gives it again.
    std::string again, error;
    ASSERT_TRUE(tools::disassemble(assembled(listing), runtime::builtInScrambleKey(), again, error));
    EXPECT_EQ(listing, again);
    EXPECT_TRUE(contains(listing, ".readmarks 4\n"));
    EXPECT_TRUE(contains(listing, "    text \"こんにちは、\""));
    EXPECT_TRUE(contains(listing, "    push.s \"さん\\t\\\"様\\\"\""));
    // The object keeps only the hash of a variable name, so the listing shows the stack sigil and
    // a hex number in place of _x.
    EXPECT_TRUE(contains(listing, "    load.f -_0x")) << "decoded variable references";
    // Words that do not decode are listed as .u16 data, so the absence of that directive shows
    // that the whole scene was read as instructions.
    EXPECT_FALSE(contains(listing, ".u16")) << "everything decodes";
}

// Sample operands for every operand letter, so that one line per opcode
// covers the whole instruction set.
std::string sampleLine(const runtime::OpcodeInfo& op)
{
    std::string line = "    ";
    std::string mnemonic = op.mnemonic;
    std::string operands;
    // The operand letter h stands for a system call in the sys instructions and for a function in
    // the others, and the two are written differently.
    bool syscall = mnemonic.rfind("sys", 0) == 0;
    for (const char* k = op.operands; *k; ++k) {
        switch (*k) {
        case 'i': operands += " -7"; break;
        case 'f': operands += " 0.25"; break;
        case 'u': operands += " 3"; break;
        case 'j': operands += " here"; break;
        case 't': operands += " \"テキスト\""; break;
        case 'v':
            // These two take the value type from a suffix and are refused without one; for the
            // other variable instructions the mnemonic already settles it.
            if (mnemonic == "load" || mnemonic == "eload")
                mnemonic += ".s";
            // Uses a unary sign, a slot, an index and a postfix increment at once, so that one
            // reference fills every group of the flags word.
            operands += " -@v@GLOBAL:2[]++";
            break;
        case 'h': operands += syscall ? " 0x6E83677A" : " $f@GLOBAL"; break;
        case 'c': break;
        case 'T': operands += " int stringarray 7"; break;
        case 'J': operands += " here here"; break;
        }
    }
    // The cache word is stored before the argument count but written after it, so the loop skips c
    // and it is added once the other operands are there.
    if (std::string_view(op.operands).find('c') != std::string_view::npos)
        operands += " cache=0x5";
    return line + mnemonic + operands + "\n";
}

TEST(tools_round_trip, EveryOpcode)
{
    // One label at offset 0 serves as the target of the jumps in all the sample lines, which makes
    // them jump backward by ever larger distances.
    std::string source = "here:\n";
    for (const auto& op : runtime::kOpcodeTable)
        source += sampleLine(op);
    std::string listing = roundTrip(assembled(source));
    EXPECT_FALSE(contains(listing, ".u16")) << listing;
    for (const auto& op : runtime::kOpcodeTable)
        EXPECT_TRUE(contains(listing, std::string("    ") + op.mnemonic)) << op.mnemonic;
}

// The key's bytes in little-endian word order.
uint8_t keyByte(const runtime::ScrambleKey& key, size_t i) { return static_cast<uint8_t>(key[i / 4] >> (8 * (i % 4))); }

TEST(tools_round_trip, ScrambledCodeOf1500Bytes)
{
    runtime::ScrambleKey key;
    // The factor is odd, so the 256 words all differ and a key word used in the wrong place
    // changes the result.
    for (uint32_t w = 0; w < 256; ++w)
        key[w] = 0x9E3779B9u * (w + 1);
    std::string source = ".scrambled\n";
    std::vector<uint8_t> plain;
    for (uint32_t i = 0; i < 750; ++i) {
        // Keeps the low 16 bits. The first two words are 17 = 0x0011 and 40503 + 17 = 40520 =
        // 0x9E48, which the listing is searched for below.
        uint16_t word = static_cast<uint16_t>(i * 40503u + 17);
        source += ".u16 " + std::to_string(word) + "\n";
        plain.push_back(static_cast<uint8_t>(word));
        plain.push_back(static_cast<uint8_t>(word >> 8));
    }
    auto object = assembled(source, key);
    // The header takes 32 bytes and 750 words take 1500. Stopping here on a wrong size keeps the
    // reads below inside the object.
    ASSERT_EQ(object.size(), 32u + 1500);
    // The length 16 is given because the magic ends in a zero byte, which a plain C string would
    // drop.
    EXPECT_EQ(std::string(object.begin(), object.begin() + 16), std::string("QuorilObjX1.000\0", 16));
    EXPECT_EQ(base::loadUint32LE(object.data() + 28), 1500u);

    // The first 1024 bytes word by word, the other 476 byte by byte.
    std::vector<uint8_t> expected = plain;
    for (size_t w = 0; w < 256; ++w)
        base::storeUint32LE(expected.data() + 4 * w, base::loadUint32LE(plain.data() + 4 * w) ^ key[w]);
    // The key starts over after its 1024 bytes: code byte 1024 is combined with key byte 0, the
    // low byte of key[0], and byte 1499 with key byte 475.
    for (size_t i = 1024; i < 1500; ++i)
        expected[i] = plain[i] ^ keyByte(key, i - 1024);
    EXPECT_EQ(std::vector<uint8_t>(object.begin() + 32, object.end()), expected);

    std::string listing = roundTrip(object, key);
    EXPECT_TRUE(contains(listing, ".scrambled\n"));
    EXPECT_TRUE(contains(listing, ".u16 0x0011 0x9E48")) << "listed as plain code";

    // Instructions survive scrambling as well, with the built-in key.
    auto scene = tools::assemble(kScene, runtime::builtInScrambleKey(), true);
    ASSERT_TRUE(scene.ok);
    EXPECT_FALSE(contains(roundTrip(scene.bytes), ".u16"));
}

// The parts in shown are looked up one by one, so their order here says nothing about their order
// in the listing.
struct DamagedCase {
    const char* name;
    std::vector<uint8_t> object;
    std::vector<const char*> shown; // parts of the listing
};

std::vector<DamagedCase> damagedCases()
{
    const uint16_t push = 0x800, jmp = 0x82C, ret = 0x82B;
    // Instructions start at 0, 2 and 4, and the code ends at 6. Offset 3 therefore lies inside an
    // instruction, while 6 can still carry a label. In the function table below, 0x13 at 0 follows
    // an entry at 4, so it needs a written offset to keep its place in the table.
    std::vector<uint8_t> threeRets = Code().u16(ret).u16(ret).u16(ret);
    // A jump gets a label only if its target is an instruction start or the end of the code;
    // otherwise the stored number is shown. In the three-entry table the entries end at 8, 12 and
    // 16, so -16 reaches 0 and becomes L0000, while -3 reaches 9, inside the table itself.
    // Likewise -10 from 12 lands on 2, inside the push. Values without an exact plain form, such
    // as a NaN with its payload or unassigned flag bits, use the raw form so that no bit is lost.
    return {
        {"unknown opcode", objectFile(Code().u16(push).i32(1).u16(0x0999).u16(ret)), {".u16 0x0999 ", "    ret"}},
        {"operand cut off by the end", objectFile(Code().u16(ret).u16(push).u8(1).u8(2)), {".u16 0x0800 0x0201"}},
        {"text longer than the code", objectFile(Code().u16(0x801).u16(50).text("ab")), {".u16 0x0801 0x0032"}},
        {"odd code size", objectFile(Code().u16(ret).u8(7)), {".byte 0x07"}},
        {"jumps outside the code", objectFile(Code().u16(jmp).i32(1000).u16(jmp).i32(-100)), {"jmp 1000", "jmp -100"}},
        {"jump into an instruction", objectFile(Code().u16(push).i32(1).u16(jmp).i32(-10)), {"jmp -10"}},
        {"jump to the end of the code", objectFile(Code().u16(jmp).i32(0)), {"jmp L0006", "\nL0006:\n"}},
        {"table entries outside", objectFile(Code().u16(0x850).u16(3).i32(5000).i32(-3).i32(-16)),
            {"jtab 5000 -3 L0000"}},
        {"text without its zero", objectFile(Code().u16(0x840).u16(2).text("ab")), {"text raw \"ab\""}},
        {"text of damaged CP932", objectFile(Code().u16(0x840).u16(6).text("\x81 \xFF\x82\xA0").u8(0)),
            {"text \"\\x81 \\xFFあ\""}},
        {"text with a zero inside", objectFile(Code().u16(0x801).u16(3).text("a").u8(0).u8(0)), {"\"a\\x00\""}},
        {"empty text field", objectFile(Code().u16(0x842).u16(0)), {"msgctl raw \"\""}},
        {"floats", objectFile(Code().u16(0x803).u32(0x7FC00123).u16(0x803).u32(0x80000000).u16(0x803).u32(0x7F800000)
                                  .u16(0x803).u32(1).u16(0x803).u32(0x3DCCCCCD)),
            {"push.f raw 0x7FC00123", "push.f -0.0", "push.f raw 0x7F800000", "push.f 1e-45", "push.f 0.1"}},
        {"flags the written form lacks",
            objectFile(Code().u16(0x802).u16(5 << 5).u32(1).u16(0).u16(0x802).u16(7 << 8).u32(2).u16(0)
                           .u16(0x1B0).u16(0x8000).u32(3).u16(0).u16(0x802).u16(6).u32(4).u16(0xFFFF)),
            {"load raw 0x00A0 0x00000001 0", "load raw 0x0700 0x00000002 0", "set.i raw 0x8000 0x00000003 0",
                "load raw 0x0006 0x00000004 -1"}},
        {"type bytes beyond the six types", objectFile(Code().u16(0x829).u16(2).u8(200).u8(2)), {"locals 200 string"}},
        {"filled cache word", objectFile(Code().u16(0x80F).u32(7).u32(0xDEADBEEF).u16(1)),
            {"call 0x00000007 1 cache=0xDEADBEEF"}},
        {"function table out of order and off the instructions",
            objectFile(threeRets, {{0x10, 4}, {0x11, 3}, {0x12, 0x1000}, {0x10, 4}, {0x13, 0}, {0x14, 6}}),
            {".function 0x00000011 offset=0x0003\n.function 0x00000012 offset=0x1000\n",
                ".function 0x00000010\n.function 0x00000013 offset=L0000\n", ".function 0x00000014\n"}},
        {"entry off the instructions", objectFile(threeRets, {}, 3), {".entry 0x0003"}},
        {"entry outside the code", objectFile(threeRets, {}, 0x100), {".entry 0x0100"}},
        {"entry at the end", objectFile(threeRets, {}, 6), {".entry L0006"}},
        {"bytes after the code", objectFile(threeRets, {}, runtime::kNoEntry, {1, 2, 3}),
            {".trailing", ".byte 0x01 0x02 0x03"}},
        {"no code at all", objectFile({}), {"0 bytes of code"}},
        {"many read marks", objectFile(threeRets, {}, runtime::kNoEntry, {}, false, 0x7FFFFFFF),
            {".readmarks 2147483647"}},
    };
}

TEST(tools_round_trip, DamagedObjects)
{
    for (const auto& c : damagedCases()) {
        SCOPED_TRACE(c.name);
        std::string listing = roundTrip(c.object);
        for (const char* part : c.shown)
            EXPECT_TRUE(contains(listing, part)) << "expected " << part << " in\n" << listing;
    }
}

TEST(tools_round_trip, RandomCode)
{
    // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
    std::mt19937 rng(20240601);
    // n must not be 0. The callers that pass a code size add 4 or 8 to it, which also covers empty
    // code.
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int round = 0; round < 400; ++round) {
        // Mostly real opcodes with random operand bytes, so that instructions,
        // near-instructions and garbage all occur.
        std::vector<uint8_t> code;
        // A lower bound, not the exact length: the last pass of the loop can add 2 bytes of opcode
        // and up to 11 more, so odd lengths and instructions cut off by the end occur as well.
        uint32_t size = below(300);
        while (code.size() < size) {
            uint16_t word = below(3) != 0 ? runtime::kOpcodeTable[below(runtime::kOpcodeCount)].code
                                          : static_cast<uint16_t>(rng());
            code.push_back(static_cast<uint8_t>(word));
            code.push_back(static_cast<uint8_t>(word >> 8));
            // One word in four is followed by up to 11 extra bytes. Two thirds of these are 0 to
            // 3, which keeps lengths, counts and type bytes small enough to decode often.
            for (uint32_t n = below(4) == 0 ? below(12) : 0; n > 0; --n)
                code.push_back(static_cast<uint8_t>(below(3) == 0 ? rng() : below(4)));
        }
        std::vector<runtime::FunctionEntry> functions;
        // Offsets run up to 7 past the end of the code and may fall inside an instruction. They
        // are not sorted, so the listing must keep the order of the table.
        for (uint32_t n = below(5); n > 0; --n)
            functions.push_back({static_cast<uint32_t>(rng()), below(static_cast<uint32_t>(code.size()) + 8)});
        std::vector<uint8_t> trailing(below(4) == 0 ? below(20) : 0);
        for (auto& b : trailing)
            b = static_cast<uint8_t>(rng());
        // Half of the objects have no entry; the others may point up to 3 bytes past the end.
        uint32_t entry = below(2) ? runtime::kNoEntry : below(static_cast<uint32_t>(code.size()) + 4);
        auto object = objectFile(code, functions, entry, trailing, below(2) == 0, static_cast<int32_t>(below(5)));
        SCOPED_TRACE(round);
        roundTrip(object);
        if (::testing::Test::HasFailure())
            break; // one listing is enough to see the fault
    }
}

TEST(tools_round_trip, NonObjectsAreRefused)
{
    const std::vector<uint8_t> threeRets = Code().u16(0x82B).u16(0x82B).u16(0x82B);
    auto good = objectFile(threeRets);
    auto badMagic = good;
    // Byte 9 is the X of the magic.
    badMagic[9] = 'Y';
    // Drops the last byte, so the header still announces 6 bytes of code while 5 are left.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    // Ends inside the 32-byte header, before the code size at byte 28.
    std::vector<uint8_t> header(good.begin(), good.begin() + 20);
    for (const auto& bytes : {std::vector<uint8_t> {'h', 'i'}, badMagic, cut, header}) {
        std::string listing, error;
        EXPECT_FALSE(tools::disassemble(bytes, runtime::builtInScrambleKey(), listing, error));
        EXPECT_TRUE(contains(error, "offset")) << error;
    }
}

} // namespace
