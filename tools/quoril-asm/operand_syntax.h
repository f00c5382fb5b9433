// Operand spellings shared by the assembler and the disassembler: value
// types, typed mnemonics, variable references and system-call names.
#pragma once

#include "runtime/opcodes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoril::tools {

// Value types 0..5 by name: int float string intarray floatarray stringarray,
// or the short forms i f s ia fa sa.
std::optional<uint8_t> parseTypeName(std::string_view word);
// The long name of a type 0..5, nullptr for any other value.
const char* typeName(unsigned type);
// The mnemonic suffix of a type 0..5 (i f s ia fa sa), nullptr otherwise.
const char* typeSuffix(unsigned type);

// An instruction as written: the opcode and, for variable instructions, the
// value type its mnemonic gives the flags word.
struct TextMnemonic {
    const runtime::OpcodeInfo* op = nullptr;
    std::optional<unsigned> valueType; // from the mnemonic, if it names one
    bool explicitType = false;         // the type came from a ".T" suffix
};

// "set.i" (its own type), "load.f" or "set.i.s" (a ".T" suffix on a
// variable instruction). nullopt when the word names no instruction.
std::optional<TextMnemonic> parseMnemonic(std::string_view word);

// The mnemonic that parseMnemonic reads back as `op` with `type`; `type` is
// ignored for instructions without a variable operand.
std::string formatMnemonic(const runtime::OpcodeInfo& op, unsigned type);

// The type a variable instruction's own mnemonic implies (set.f: float,
// eset.s: string element, set.shl: int); nullopt for load and eload.
std::optional<unsigned> ownValueType(const runtime::OpcodeInfo& op);

struct VarRef {
    uint16_t flags = 0;
    uint32_t hash = 0;
    int16_t slot = 0;
};

// Reads the written form [unary][++|--]NAME[:SLOT][[]...][++|--] into flags
// (without the type bits), hash and slot. Returns an error message, empty on
// success.
std::string parseVarRef(std::string_view word, VarRef& out);

// The written form of a reference, or empty when its flags use values the
// written form lacks (classes 4-7, types 6-7, increment 5-7, bits 13-15).
std::string formatVarRef(const VarRef& ref);

// System calls the engine knows by name.
std::optional<uint32_t> syscallByName(std::string_view name);
const char* syscallName(uint32_t id); // nullptr when unnamed

// The hash of a name as the engine computes it: of its CP932 bytes. Returns
// an error message for a name that does not convert, empty on success.
std::string hashName(std::string_view utf8Name, uint32_t& hash);

} // namespace quoril::tools
