// The assembler's instructions and their operands.
#include "assembler.h"

#include "base/byte_reader.h"
#include "runtime/opcodes.h"

#include <charconv>
#include <cstring>

namespace quoril::tools {

using runtime::OpcodeInfo;
namespace VarFlags = runtime::VarFlags;

// Encodes one instruction line into output bytes: the opcode as 16 bits, then its operands in the
// order and form that the opcode's operand letters give. instruction() resolves the mnemonic and
// walks those letters, passing the shared token cursor to one helper per letter; a helper that
// returns false ends the line. Values known only later, such as a jump table's count or a cache
// word, are first written as zero and patched in place. The forms accepted here match what the
// disassembler prints, including the raw spellings for values with no readable form.
bool Assembler::hashOperand(TokenCursor& c, bool syscall, uint32_t& out)
{
    std::string word;
    if (!expectWord(c, syscall ? "a system call (name or number)" : "a name or hash number", word))
        return false;
    // A leading digit or minus sign makes the word a number, so a name that starts with one can
    // only be given by its hash.
    if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-')) {
        auto v = parseInteger(word);
        if (!v || *v < 0 || *v > 0xFFFFFFFFll) {
            error("bad hash number '" + word + "' (0 to 0xFFFFFFFF)");
            return false;
        }
        out = static_cast<uint32_t>(*v);
        return true;
    }
    // System calls are looked up in a fixed table and not hashed, so a name missing from it is
    // refused.
    if (syscall) {
        auto id = syscallByName(word);
        if (!id) {
            error("unknown system call '" + word + "'; write its identifier as a number (0x...)");
            return false;
        }
        out = *id;
        return true;
    }
    std::string e = hashName(word, out);
    if (!e.empty()) {
        error(e);
        return false;
    }
    return true;
}

// Takes a decimal float or, after raw, the 32 bits themselves. The raw form carries patterns that
// formatFloat() cannot write as decimal text, such as NaN; 1.0 and raw 0x3F800000 store the same
// bits.
bool Assembler::floatOperand(TokenCursor& c, uint32_t& bits)
{
    if (c.nextIsWord("raw")) {
        c.next();
        int64_t v;
        if (!integerOperand(c, "float bits", 0, 0xFFFFFFFFll, v))
            return false;
        bits = static_cast<uint32_t>(v);
        return true;
    }
    std::string word;
    if (!expectWord(c, "a float", word))
        return false;
    float f = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), f, std::chars_format::general);
    // The whole word must be consumed: 1.5x parses as 1.5 with a rest and is refused.
    if (ec != std::errc() || end != word.data() + word.size()) {
        error("expected a float, got '" + word + "' (exact bits: raw 0x3F800000)");
        return false;
    }
    std::memcpy(&bits, &f, 4);
    return true;
}

// Writes a 16-bit byte count, then the text. Without raw the count includes a closing zero byte:
// "ab" gives 3, a, b, 0, while raw "ab" gives 2, a, b.
bool Assembler::textOperand(TokenCursor& c)
{
    bool raw = c.nextIsWord("raw");
    if (raw)
        c.next();
    const Token* t = c.next();
    if (!t || !t->isText) {
        error("expected a quoted text");
        return false;
    }
    // The limit applies to the stored size, so a plain text holds at most 65534 bytes and a raw
    // one 65535.
    size_t n = t->text.size() + (raw ? 0 : 1);
    if (n > 0xFFFF) {
        error("text is longer than 65535 bytes");
        return false;
    }
    emit16(static_cast<uint16_t>(n));
    for (char ch : t->text)
        emit8(static_cast<uint8_t>(ch));
    if (!raw)
        emit8(0);
    return true;
}

// Writes a reference as 8 bytes: 16-bit flags, 32-bit hash, 16-bit slot. operandSize() in the
// disassembler skips the same 8 bytes.
bool Assembler::varOperand(TokenCursor& c, const TextMnemonic& m)
{
    VarRef ref;
    if (c.nextIsWord("raw")) {
        c.next();
        if (m.explicitType) {
            error("a raw variable reference gives the whole flags word; drop the type suffix of the mnemonic");
            return false;
        }
        // Slots may be spelled signed or unsigned: -1 and 65535 store the same 16 bits.
        int64_t flags, hash, slot;
        if (!integerOperand(c, "flags", 0, 0xFFFF, flags) || !integerOperand(c, "hash", 0, 0xFFFFFFFFll, hash) ||
            !integerOperand(c, "slot", -32768, 0xFFFF, slot))
            return false;
        ref = {static_cast<uint16_t>(flags), static_cast<uint32_t>(hash), static_cast<int16_t>(slot)};
    } else {
        if (!m.valueType) {
            error(std::string(m.op->mnemonic) + " needs a value type: " + m.op->mnemonic + ".i, .f, .s, .ia, .fa or .sa");
            return false;
        }
        std::string word;
        if (!expectWord(c, "a variable", word))
            return false;
        std::string e = parseVarRef(word, ref);
        if (!e.empty()) {
            error(e);
            return false;
        }
        // parseVarRef() leaves the type bits zero, so the type from the mnemonic can simply be
        // ORed in.
        ref.flags = static_cast<uint16_t>(ref.flags | *m.valueType << VarFlags::kTypeShift);
    }
    emit16(ref.flags);
    emit32(ref.hash);
    emit16(static_cast<uint16_t>(ref.slot));
    return true;
}

// Writes a 32-bit relative distance. A number is stored as it stands, not taken as a code offset;
// jumpText() prints such a number when the target has no label.
bool Assembler::jumpOperand(TokenCursor& c)
{
    std::string word;
    if (!expectWord(c, "a jump target (label or offset)", word))
        return false;
    if (auto v = parseInteger(word)) {
        if (*v < INT32_MIN || *v > 0xFFFFFFFFll) {
            error("jump offset " + word + " does not fit in 32 bits");
            return false;
        }
        emit32(static_cast<uint32_t>(*v));
        return true;
    }
    if (!isLabelName(word)) {
        error("expected a jump target (label or offset), got '" + word + "'");
        return false;
    }
    // The zero only reserves the field. addFixup() is given no position, so it is called before
    // those four bytes are added.
    addFixup(FixupKind::Relative32, word);
    emit32(0);
    return true;
}

// Reads the rest of the line before writing, because the count precedes the types. The words int,
// i and 0 all give the byte 0.
bool Assembler::typesOperand(TokenCursor& c)
{
    std::vector<uint8_t> types;
    while (!c.atEnd()) {
        std::string word;
        if (!expectWord(c, "a type", word))
            return false;
        if (auto t = parseTypeName(word)) {
            types.push_back(*t);
        } else if (auto v = parseInteger(word); v && *v >= 0 && *v <= 255) {
            types.push_back(static_cast<uint8_t>(*v));
        } else {
            error("unknown type '" + word + "' (int float string intarray floatarray stringarray, or 0-255)");
            return false;
        }
    }
    if (types.size() > 0xFFFF) {
        error("more than 65535 types");
        return false;
    }
    emit16(static_cast<uint16_t>(types.size()));
    for (uint8_t t : types)
        emit8(t);
    return true;
}

// Takes the rest of the line as targets. Their number is unknown at first, so the count is patched
// at the end: three targets give a count of 3 and 12 bytes of distances.
bool Assembler::jumpTableOperand(TokenCursor& c)
{
    size_t countAt = out().size();
    emit16(0);
    size_t n = 0;
    while (!c.atEnd()) {
        if (!jumpOperand(c))
            return false;
        ++n;
    }
    if (n > 0xFFFF) {
        error("a jump table holds at most 65535 entries");
        return false;
    }
    base::storeUint16LE(out().data() + countAt, static_cast<uint16_t>(n));
    return true;
}

// After an error the bytes already emitted for the line stay in the output; the failure is
// reported only through error().
void Assembler::instruction(const std::string& word, TokenCursor& c)
{
    auto m = parseMnemonic(word);
    if (!m) {
        error("unknown instruction '" + word + "'");
        return;
    }
    if (m_inTrailing) {
        error("instructions cannot follow .trailing; only data directives can");
        return;
    }
    const OpcodeInfo& op = *m->op;
    emit16(op.code);
    bool syscall = op.code == static_cast<uint16_t>(runtime::Op::Syscall) ||
        op.code == static_cast<uint16_t>(runtime::Op::SyscallDrop);
    // Kept as an offset and not a pointer, so that it stays valid while the output grows.
    std::optional<size_t> cacheAt;
    for (const char* k = op.operands; *k; ++k) {
        bool ok = true;
        int64_t v = 0;
        uint32_t bits = 0;
        switch (*k) {
        // Signed and unsigned spellings both fit: -1 and 0xFFFFFFFF store the same four bytes.
        case 'i':
            ok = integerOperand(c, "an integer", INT32_MIN, 0xFFFFFFFFll, v);
            emit32(static_cast<uint32_t>(v));
            break;
        case 'f':
            ok = floatOperand(c, bits);
            emit32(bits);
            break;
        case 'u':
            ok = integerOperand(c, "a 16-bit count", 0, 0xFFFF, v);
            emit16(static_cast<uint16_t>(v));
            break;
        case 'j': ok = jumpOperand(c); break;
        case 't': ok = textOperand(c); break;
        case 'v': ok = varOperand(c, *m); break;
        case 'h':
            ok = hashOperand(c, syscall, bits);
            emit32(bits);
            break;
        // No token is read for the cache word here; it stays zero unless a cache= word follows the
        // operands.
        case 'c':
            cacheAt = out().size();
            emit32(0);
            break;
        case 'T': ok = typesOperand(c); break;
        case 'J': ok = jumpTableOperand(c); break;
        default: ok = false; error(std::string("internal: unknown operand letter ") + *k);
        }
        if (!ok)
            return;
    }
    while (!c.atEnd()) {
        const Token* t = c.next();
        if (cacheAt && !t->isText && t->text.rfind("cache=", 0) == 0) {
            auto v = parseInteger(std::string_view(t->text).substr(6));
            if (!v || *v < 0 || *v > 0xFFFFFFFFll) {
                error("bad cache word '" + t->text + "'");
                return;
            }
            base::storeUint32LE(out().data() + *cacheAt, static_cast<uint32_t>(*v));
            // Clearing the offset makes a second cache= on the line end in the error below.
            cacheAt.reset();
            continue;
        }
        error("unexpected operand '" + (t->isText ? std::string("\"...\"") : t->text) + "' after " + word);
        return;
    }
}

} // namespace quoril::tools
