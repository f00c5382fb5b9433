// Spellings of types, typed mnemonics, variable references and system calls.
#include "operand_syntax.h"

#include "source_lexer.h"
#include "text_literal.h"

#include "base/name_hash.h"
#include "runtime/syscall_list.h"

#include <cstdio>
#include <string>

namespace quoril::tools {

namespace {

using runtime::OpcodeInfo;
namespace VarFlags = runtime::VarFlags;

// Converts between the source spelling and the binary values of types, typed mnemonics, variable
// references, system calls and name hashes. The assembler uses the parsing half and the
// disassembler the formatting half, so a change to one spelling must be made on both sides. Type
// numbers are the indices of the two parallel tables, and those same numbers go into the flags of
// a variable reference. Parsers of names and references return an error text, empty on success,
// while the lookups return an empty optional or null.
constexpr const char* kTypeNames[] = {"int", "float", "string", "intarray", "floatarray", "stringarray"};
constexpr const char* kTypeSuffixes[] = {"i", "f", "s", "ia", "fa", "sa"};

struct NamedSyscall {
    uint32_t id;
    const char* name;
};

// Built from the shared system call list. Entries may have an empty name, which both lookups skip.
constexpr NamedSyscall kSyscalls[] = {
#define QUORIL_NAMED_SYSCALL(id, symbol, name, ...) {id, name},
    QUORIL_SYSCALLS(QUORIL_NAMED_SYSCALL)
#undef QUORIL_NAMED_SYSCALL
};

bool isVariable(const OpcodeInfo& op) { return std::string_view(op.operands) == "v"; }

std::optional<unsigned> suffixType(std::string_view s)
{
    for (unsigned t = 0; t < 6; ++t)
        if (s == kTypeSuffixes[t])
            return t;
    return std::nullopt;
}

// The numbers must match the order of the characters in "#@%_", which formatVarRef() indexes by
// class.
std::optional<unsigned> classOfSigil(char c)
{
    switch (c) {
    case '#': return 0u;
    case '@': return 1u;
    case '%': return 2u;
    case '_': return 3u;
    default: return std::nullopt;
    }
}

} // namespace

std::optional<uint8_t> parseTypeName(std::string_view word)
{
    for (uint8_t t = 0; t < 6; ++t)
        if (word == kTypeNames[t] || word == kTypeSuffixes[t])
            return t;
    return std::nullopt;
}

const char* typeName(unsigned type) { return type < 6 ? kTypeNames[type] : nullptr; }
const char* typeSuffix(unsigned type) { return type < 6 ? kTypeSuffixes[type] : nullptr; }

// Gives the value type that the mnemonic itself implies, or none when the operand is not a lone
// variable or the type has to be written.
std::optional<unsigned> ownValueType(const OpcodeInfo& op)
{
    if (!isVariable(op))
        return std::nullopt;
    std::string_view m = op.mnemonic;
    size_t dot = m.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt; // load, eload: the type is written as a suffix
    if (auto t = suffixType(m.substr(dot + 1)))
        return t;
    return 0u; // shl, shr, and, xor, or work on integers
}

// The full word is tried first, so a mnemonic with a dot of its own is not split. Otherwise the
// part after the last dot must be a type and the rest a variable opcode: load.f gives load with
// type 1 and explicitType set.
std::optional<TextMnemonic> parseMnemonic(std::string_view word)
{
    std::string name(word);
    if (const OpcodeInfo* op = runtime::findOpcode(name.c_str()))
        return TextMnemonic {op, ownValueType(*op), false};
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    auto type = suffixType(std::string_view(name).substr(dot + 1));
    std::string baseName = name.substr(0, dot);
    const OpcodeInfo* op = runtime::findOpcode(baseName.c_str());
    if (!type || !op || !isVariable(*op))
        return std::nullopt;
    return TextMnemonic {op, type, true};
}

std::string formatMnemonic(const OpcodeInfo& op, unsigned type)
{
    std::string out = op.mnemonic;
    // A suffix is added only when the flags hold another type than the mnemonic implies: shl with
    // type 0 stays shl, with type 1 it becomes shl.f.
    if (!isVariable(op) || ownValueType(op) == type)
        return out;
    if (const char* s = typeSuffix(type))
        out += std::string(".") + s;
    return out;
}

// Peels the word from the outside in: unary sign, prefix or postfix ++/--, indices, slot, then
// sigil and name. The value type is not part of the word, so its flag bits stay zero for the
// caller to fill.
std::string parseVarRef(std::string_view w, VarRef& out)
{
    const std::string_view whole = w;
    unsigned unary = 0;
    unsigned increment = 0;
    auto startsIncrement = [&](std::string_view s) {
        // The third character decides how a run of signs is split: ---#a is a unary minus followed
        // by a prefix --, and --#a is just the prefix.
        return s.size() > 2 && (s.substr(0, 2) == "++" || s.substr(0, 2) == "--") && s[2] != '+' && s[2] != '-';
    };
    if (!startsIncrement(w) && !w.empty() && (w[0] == '-' || w[0] == '!' || w[0] == '~')) {
        unary = w[0] == '-' ? 1 : w[0] == '!' ? 2 : 3;
        w.remove_prefix(1);
    }
    if (startsIncrement(w)) {
        increment = w[0] == '+' ? 1 : 2;
        w.remove_prefix(2);
    }
    if (w.size() > 2 && (w.substr(w.size() - 2) == "++" || w.substr(w.size() - 2) == "--")) {
        if (increment != 0)
            return "'" + std::string(whole) + "' has both a prefix and a postfix ++/--";
        increment = w.back() == '+' ? 3 : 4;
        w.remove_suffix(2);
    }
    unsigned indices = 0;
    while (w.size() >= 2 && w.substr(w.size() - 2) == "[]") {
        ++indices;
        w.remove_suffix(2);
    }
    if (indices > 3)
        return "'" + std::string(whole) + "' has more than three indices";
    std::optional<int64_t> slot;
    // Values above 32767 wrap when stored, so :65535 and :-1 are the same slot.
    if (size_t colon = w.find(':'); colon != std::string_view::npos) {
        slot = parseInteger(w.substr(colon + 1));
        if (!slot || *slot < -32768 || *slot > 65535)
            return "bad slot in '" + std::string(whole) + "' (a number from -32768 to 32767)";
        w = w.substr(0, colon);
    }
    auto cls = w.empty() ? std::nullopt : classOfSigil(w[0]);
    if (!cls || w.size() < 2)
        return "'" + std::string(whole) +
            "' is not a variable: write a name with its sigil (# eternal, @ global, % thread, _ stack)";
    // Indices at the end are already gone, so a bracket left here is misplaced, as in _a[]:0.
    if (w.find('[') != std::string_view::npos || w.find(']') != std::string_view::npos)
        return "'" + std::string(whole) + "': write the slot before the indices, as _a:0[]";
    if (*cls == 3 && !slot)
        return "the stack variable '" + std::string(whole) + "' needs its slot, as " + std::string(w) + ":0";
    std::string_view rest = w.substr(1);
    // Up to eight hex digits after the sigil are the hash itself, the form formatVarRef() writes.
    // Longer words are hashed as names.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') && rest.size() <= 10) {
        auto h = parseInteger(rest);
        if (!h)
            return "bad hash number in '" + std::string(whole) + "'";
        out.hash = static_cast<uint32_t>(*h);
    } else {
        // The sigil is part of the hashed text, so #a and @a are hashed as different names.
        std::string error = hashName(w, out.hash);
        if (!error.empty())
            return error;
    }
    out.flags = static_cast<uint16_t>(increment | unary << VarFlags::kUnaryShift | *cls << VarFlags::kClassShift |
        indices << VarFlags::kIndexShift);
    out.slot = static_cast<int16_t>(slot.value_or(0));
    return {};
}

// Returns an empty string for flags this syntax cannot express, and the disassembler then prints
// the raw form. A stack variable with hash 0x12, slot 2, one index and postfix ++ gives
// _0x00000012:2[]++.
std::string formatVarRef(const VarRef& ref)
{
    uint16_t f = ref.flags;
    unsigned cls = VarFlags::storageClass(f);
    unsigned inc = VarFlags::increment(f);
    if (cls > 3 || VarFlags::valueType(f) > 5 || inc > 4 || (f >> 13) != 0)
        return {};
    std::string out;
    static constexpr const char* kUnary[] = {"", "-", "!", "~"};
    out += kUnary[VarFlags::unary(f)];
    if (inc == 1)
        out += "++";
    else if (inc == 2)
        out += "--";
    out += "#@%_"[cls];
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(ref.hash));
    out += buf;
    // parseVarRef() demands a slot for stack variables, so it is printed there even when zero;
    // elsewhere a missing slot reads back as zero.
    if (cls == 3 || ref.slot != 0)
        out += ":" + std::to_string(ref.slot);
    for (unsigned i = 0; i < VarFlags::indexCount(f); ++i)
        out += "[]";
    if (inc == 3)
        out += "++";
    else if (inc == 4)
        out += "--";
    return out;
}

std::optional<uint32_t> syscallByName(std::string_view name)
{
    for (const auto& s : kSyscalls)
        if (*s.name && name == s.name)
            return s.id;
    return std::nullopt;
}

const char* syscallName(uint32_t id)
{
    for (const auto& s : kSyscalls)
        if (s.id == id && *s.name)
            return s.name;
    return nullptr;
}

// The hash is taken over CP932 bytes. ASCII text has the same bytes there and skips the
// conversion; a name that cannot be converted returns an error and leaves hash unchanged.
std::string hashName(std::string_view utf8Name, uint32_t& hash)
{
    bool ascii = true;
    for (unsigned char c : utf8Name)
        ascii = ascii && c < 0x80;
    if (ascii) {
        hash = base::nameHash(utf8Name);
        return {};
    }
    std::string cp932;
    std::string error;
    if (!convertToCp932(utf8Name, cp932, error))
        return "name '" + std::string(utf8Name) + "': " + error;
    hash = base::nameHash(cp932);
    return {};
}

} // namespace quoril::tools
