// The instruction set: one list generates the opcode enum, the names the
// assembler and disassembler use, and their operand layouts.
//
// Operand letters (all little-endian, unaligned, right after the opcode):
//   i  i32 literal            f  f32 literal          u  u16 count or line
//   j  i32 jump offset, counted from the end of the instruction
//   t  text: u16 n, then n bytes of CP932 including the closing zero
//   v  variable reference: u16 flags, u32 hash, i16 slot (see VarFlags)
//   h  u32 hash of a function or system call
//   c  u32 call-target cache word (0 in files)
//   T  types: u16 n, then n type bytes
//   J  jump table: u16 n, then n i32 offsets, each counted from its own end
//
// Notes
// - Two-operand operators take the left operand second from top and the
//   right on top, and leave the result in the left's place.
// - Assignment forms at +0x60 (0x210..0x260, 0x2D0..0x320) do the same work
//   and then drop the result.
// - Comparisons push integers; some "true" values are -1 (0x141, 0x148,
//   0x149) because the compiler relies on them.
#pragma once

#include <cstdint>

namespace quoril::runtime {

// How far the forms that drop their result lie from the forms that keep it
// (put.i from set.i, eput.i from eset.i); the interpreter maps one to the
// other by it.
#define QUORIL_DROP_OFFSET 0x60

// X(Name, code, "mnemonic", "operands", "effect")
#define QUORIL_OPCODES(X) \
    X(MulInt, 0x100, "mul.i", "", "integer multiply") \
    X(MulFloat, 0x101, "mul.f", "", "float multiply") \
    X(DivInt, 0x108, "div.i", "", "integer divide; divisor 0 gives left * 10000") \
    X(DivFloat, 0x109, "div.f", "", "float divide; divisor 0.0 becomes 0.00001") \
    X(ModInt, 0x110, "mod.i", "", "integer remainder; divisor 0 gives 0") \
    X(AddInt, 0x118, "add.i", "", "integer add") \
    X(AddFloat, 0x119, "add.f", "", "float add") \
    X(Concat, 0x11A, "add.s", "", "string concatenation") \
    X(SubInt, 0x120, "sub.i", "", "integer subtract") \
    X(SubFloat, 0x121, "sub.f", "", "float subtract") \
    X(ShrInt, 0x128, "shr", "", "arithmetic right shift by (right & 31)") \
    X(ShlInt, 0x130, "shl", "", "left shift by (right & 31)") \
    X(LeInt, 0x138, "le.i", "", "left <= right, true 1") \
    X(LeFloat, 0x139, "le.f", "", "left <= right, true 1") \
    X(LeString, 0x13A, "le.s", "", "left <= right ignoring case, true 1") \
    X(LtInt, 0x140, "lt.i", "", "left < right, true 1") \
    X(LtFloat, 0x141, "lt.f", "", "left < right, true -1") \
    X(LtString, 0x142, "lt.s", "", "left < right ignoring case, true 1") \
    X(GeInt, 0x148, "ge.i", "", "left >= right, true -1") \
    X(GeFloat, 0x149, "ge.f", "", "left >= right, true -1") \
    X(GeString, 0x14A, "ge.s", "", "left >= right ignoring case, true 1") \
    X(GtInt, 0x150, "gt.i", "", "left > right, true 1") \
    X(GtFloat, 0x151, "gt.f", "", "left > right, true 1") \
    X(GtString, 0x152, "gt.s", "", "left > right ignoring case, true 1") \
    X(EqInt, 0x158, "eq.i", "", "equal, true 1") \
    X(EqFloat, 0x159, "eq.f", "", "equal, true 1") \
    X(EqString, 0x15A, "eq.s", "", "equal ignoring case, true 1") \
    X(EqIntArray, 0x15B, "eq.ia", "", "same integer array object, true 1") \
    X(EqFloatArray, 0x15C, "eq.fa", "", "same float array object, true 1") \
    X(EqStringArray, 0x15D, "eq.sa", "", "same string array object, true 1") \
    X(NeInt, 0x160, "ne.i", "", "not equal, true 1") \
    X(NeFloat, 0x161, "ne.f", "", "not equal, true 1") \
    X(NeString, 0x162, "ne.s", "", "not equal ignoring case, true 1") \
    X(NeIntArray, 0x163, "ne.ia", "", "different integer array objects, true 1") \
    X(NeFloatArray, 0x164, "ne.fa", "", "different float array objects, true 1") \
    X(NeStringArray, 0x165, "ne.sa", "", "different string array objects, true 1") \
    X(XorInt, 0x168, "xor", "", "bitwise exclusive or") \
    X(LogicalAnd, 0x170, "land", "", "1 if both are non-zero, else 0") \
    X(LogicalOr, 0x178, "lor", "", "1 if either is non-zero, else 0") \
    X(AndInt, 0x180, "and", "", "bitwise and") \
    X(OrInt, 0x188, "or", "", "bitwise or") \
    X(Not, 0x190, "not", "", "top := top == 0 ? 1 : 0") \
    X(Nop191, 0x191, "nop.191", "", "does nothing") \
    X(BitNot, 0x198, "bnot", "", "bitwise not of the top") \
    X(NegInt, 0x1A0, "neg.i", "", "integer negate of the top") \
    X(NegFloat, 0x1A1, "neg.f", "", "float negate of the top") \
    X(Nop1A8, 0x1A8, "nop.1a8", "", "does nothing") \
    X(Nop1A9, 0x1A9, "nop.1a9", "", "does nothing") \
    QUORIL_ASSIGN_OPCODES(X, , 0, "set", "") \
    QUORIL_ASSIGN_OPCODES(X, Drop, QUORIL_DROP_OFFSET, "put", ", then drop the result") \
    QUORIL_ELEMENT_OPCODES(X, , 0, "eset", "") \
    QUORIL_ELEMENT_OPCODES(X, Drop, QUORIL_DROP_OFFSET, "eput", ", then drop the value") \
    X(PushInt, 0x800, "push.i", "i", "push the integer") \
    X(PushString, 0x801, "push.s", "t", "push a new string") \
    X(Load, 0x802, "load", "v", "push a variable's value") \
    X(PushFloat, 0x803, "push.f", "f", "push the float") \
    X(Call, 0x80F, "call", "hcu", "call a script function, keep its result") \
    X(CallDrop, 0x810, "call.drop", "hcu", "call a script function, drop its result") \
    X(Locals, 0x829, "locals", "T", "push a default value per type") \
    X(Return, 0x82B, "ret", "", "return from the current function") \
    X(Jump, 0x82C, "jmp", "j", "jump") \
    X(JumpIfTrue, 0x82D, "jt", "j", "pop; jump when true") \
    X(JumpIfFalse, 0x82E, "jf", "j", "pop; jump when false") \
    X(Pop, 0x82F, "pop", "", "pop and release the top") \
    X(Switch, 0x830, "switch", "j", "top becomes the switch subject; jump") \
    X(CaseNe, 0x831, "case.ne", "j", "jump when top differs from the subject") \
    X(CaseLt, 0x832, "case.lt", "j", "fall through when subject < top, else jump") \
    X(CaseGt, 0x833, "case.gt", "j", "fall through when subject > top, else jump") \
    X(Syscall, 0x834, "sys", "hu", "system call, keep its result") \
    X(SyscallDrop, 0x835, "sys.drop", "hu", "system call, drop its result") \
    X(Params, 0x836, "params", "T", "check the parameters of the function") \
    X(LoadElement, 0x837, "eload", "v", "push an array element's value") \
    X(CaseGe, 0x838, "case.ge", "j", "fall through when subject >= top, else jump") \
    X(CaseLe, 0x839, "case.le", "j", "fall through when subject <= top, else jump") \
    X(Line, 0x83A, "line", "u", "store the line number, set its read mark") \
    X(OnLeft, 0x83B, "on.left", "j", "set the left-button handler") \
    X(OnMiddle, 0x83C, "on.middle", "j", "set the middle-button handler") \
    X(OnRight, 0x83D, "on.right", "j", "set the right-button handler") \
    X(FloatToInt, 0x83E, "ftoi", "", "top float becomes integer (truncated)") \
    X(IntToFloat, 0x83F, "itof", "", "top integer becomes float") \
    X(Text, 0x840, "text", "t", "append to the pending message") \
    X(Message, 0x841, "msg", "", "hand the pending message to the console") \
    X(MessageControl, 0x842, "msgctl", "t", "message control; pops by its letter") \
    X(OnAll, 0x843, "on.all", "j", "set all three button handlers") \
    X(ClearHandlers, 0x844, "on.clear", "", "clear the three button handlers") \
    X(SetSkip, 0x845, "skip.set", "j", "set the frame's skip position") \
    X(Skip, 0x846, "skip", "", "jump to the nearest pending skip position") \
    X(Redirect, 0x847, "redirect", "j", "set the frame's return redirect") \
    X(TableJump, 0x850, "jtab", "J", "jump by entry top (last entry when outside)")

// Variable assignment: the value on top is stored; the result is the new value.
#define QUORIL_ASSIGN_OPCODES(X, S, D, M, E) \
    X(SetInt##S, 0x1B0 + D, M ".i", "v", "integer assign" E) \
    X(SetFloat##S, 0x1B1 + D, M ".f", "v", "float assign" E) \
    X(SetString##S, 0x1B2 + D, M ".s", "v", "string assign" E) \
    X(SetIntArray##S, 0x1B3 + D, M ".ia", "v", "integer array assign (shared)" E) \
    X(SetFloatArray##S, 0x1B4 + D, M ".fa", "v", "float array assign (shared)" E) \
    X(SetStringArray##S, 0x1B5 + D, M ".sa", "v", "string array assign (shared)" E) \
    X(MulSetInt##S, 0x1B8 + D, M ".mul.i", "v", "integer multiply-assign" E) \
    X(MulSetFloat##S, 0x1B9 + D, M ".mul.f", "v", "float multiply-assign" E) \
    X(DivSetInt##S, 0x1C0 + D, M ".div.i", "v", "integer divide-assign; 0 gives var * 10000" E) \
    X(DivSetFloat##S, 0x1C1 + D, M ".div.f", "v", "float divide-assign; 0.0 becomes 0.00001" E) \
    X(ModSetInt##S, 0x1C8 + D, M ".mod.i", "v", "remainder-assign; 0 keeps var, result 0" E) \
    X(AddSetInt##S, 0x1D0 + D, M ".add.i", "v", "integer add-assign" E) \
    X(AddSetFloat##S, 0x1D1 + D, M ".add.f", "v", "float add-assign" E) \
    X(AddSetString##S, 0x1D2 + D, M ".add.s", "v", "string append-assign" E) \
    X(SubSetInt##S, 0x1D8 + D, M ".sub.i", "v", "integer subtract-assign" E) \
    X(SubSetFloat##S, 0x1D9 + D, M ".sub.f", "v", "float subtract-assign" E) \
    X(ShlSetInt##S, 0x1E0 + D, M ".shl", "v", "left-shift-assign" E) \
    X(ShrSetInt##S, 0x1E8 + D, M ".shr", "v", "arithmetic right-shift-assign" E) \
    X(AndSetInt##S, 0x1F0 + D, M ".and", "v", "bitwise and-assign" E) \
    X(XorSetInt##S, 0x1F8 + D, M ".xor", "v", "bitwise xor-assign" E) \
    X(OrSetInt##S, 0x200 + D, M ".or", "v", "bitwise or-assign" E)

// Array element assignment: value below the indices; the indices are popped.
#define QUORIL_ELEMENT_OPCODES(X, S, D, M, E) \
    X(ElemSetInt##S, 0x270 + D, M ".i", "v", "element = value" E) \
    X(ElemSetFloat##S, 0x271 + D, M ".f", "v", "element = value (bits as they are)" E) \
    X(ElemSetString##S, 0x272 + D, M ".s", "v", "element string replaced" E) \
    X(ElemMulInt##S, 0x278 + D, M ".mul.i", "v", "element *= value, result the element" E) \
    X(ElemMulFloat##S, 0x279 + D, M ".mul.f", "v", "element *= (float)(int)value" E) \
    X(ElemDivInt##S, 0x280 + D, M ".div.i", "v", "element /= value; 0 gives element * 10000" E) \
    X(ElemDivFloat##S, 0x281 + D, M ".div.f", "v", "element /= value; 0.0 gives element * 10000.0" E) \
    X(ElemModInt##S, 0x288 + D, M ".mod.i", "v", "element %= value; 0 gives 0" E) \
    X(ElemAddInt##S, 0x290 + D, M ".add.i", "v", "element += value" E) \
    X(ElemAddFloat##S, 0x291 + D, M ".add.f", "v", "element = value (stores, as 0x271)" E) \
    X(ElemAddString##S, 0x292 + D, M ".add.s", "v", "element string appended" E) \
    X(ElemSubInt##S, 0x298 + D, M ".sub.i", "v", "element -= value" E) \
    X(ElemSubFloat##S, 0x299 + D, M ".sub.f", "v", "element -= value (float)" E) \
    X(ElemShlInt##S, 0x2A0 + D, M ".shl", "v", "element <<= value & 31" E) \
    X(ElemShrInt##S, 0x2A8 + D, M ".shr", "v", "element >>= value & 31" E) \
    X(ElemAndInt##S, 0x2B0 + D, M ".and", "v", "element &= value" E) \
    X(ElemXorInt##S, 0x2B8 + D, M ".xor", "v", "element ^= value" E) \
    X(ElemOrInt##S, 0x2C0 + D, M ".or", "v", "element |= value" E)

enum class Op : uint16_t {
#define QUORIL_OPCODE_ENUM(name, code, mnemonic, operands, effect) name = code,
    QUORIL_OPCODES(QUORIL_OPCODE_ENUM)
#undef QUORIL_OPCODE_ENUM
};

struct OpcodeInfo {
    uint16_t code;
    const char* mnemonic;
    const char* operands;
    const char* effect;
};

inline constexpr OpcodeInfo kOpcodeTable[] = {
#define QUORIL_OPCODE_INFO(name, code, mnemonic, operands, effect) {code, mnemonic, operands, effect},
    QUORIL_OPCODES(QUORIL_OPCODE_INFO)
#undef QUORIL_OPCODE_INFO
};

inline constexpr int kOpcodeCount = sizeof(kOpcodeTable) / sizeof(kOpcodeTable[0]);
static_assert(kOpcodeCount == 163, "opcode list changed: update the tools' docs and tests");

inline constexpr uint16_t kDropOffset = QUORIL_DROP_OFFSET;
static_assert(static_cast<uint16_t>(Op::SetIntDrop) - static_cast<uint16_t>(Op::SetInt) == kDropOffset);
static_assert(static_cast<uint16_t>(Op::ElemSetIntDrop) - static_cast<uint16_t>(Op::ElemSetInt) == kDropOffset);

// The opcode's entry, or nullptr for a code outside the instruction set.
const OpcodeInfo* findOpcode(uint16_t code);
const OpcodeInfo* findOpcode(const char* mnemonic);

// Fields of the flags word of a variable reference.
namespace VarFlags {
inline constexpr unsigned kIncrementMask = 0x7;  // 0 none, 1 ++x, 2 --x, 3 x++, 4 x--
inline constexpr unsigned kUnaryShift = 3;       // 0 none, 1 negate, 2 logical not, 3 bitwise not
inline constexpr unsigned kClassShift = 5;       // 0 eternal, 1 global, 2 thread-global, 3 stack
inline constexpr unsigned kTypeShift = 8;        // value type (element type for element accesses)
inline constexpr unsigned kIndexShift = 11;      // index count 1..3 of element accesses
inline constexpr unsigned increment(uint16_t f) { return f & 7u; }
inline constexpr unsigned unary(uint16_t f) { return (f >> 3) & 3u; }
inline constexpr unsigned storageClass(uint16_t f) { return (f >> 5) & 7u; }
inline constexpr unsigned valueType(uint16_t f) { return (f >> 8) & 7u; }
inline constexpr unsigned indexCount(uint16_t f) { return (f >> 11) & 3u; }
} // namespace VarFlags

} // namespace quoril::runtime
