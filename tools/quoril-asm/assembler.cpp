// The assembler: source text to a script object file.
#include "script_assembly.h"

#include "operand_syntax.h"
#include "source_lexer.h"

#include "base/byte_reader.h"
#include "runtime/opcodes.h"

#include <charconv>
#include <cstring>
#include <map>
#include <optional>

namespace quoril::tools {

namespace {

using runtime::OpcodeInfo;
namespace VarFlags = runtime::VarFlags;

constexpr size_t kMaxErrors = 100;

// Walks the operand tokens of one line.
class TokenCursor {
public:
    explicit TokenCursor(const std::vector<Token>& tokens, size_t start) : m_tokens(tokens), m_pos(start) {}
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    const Token* peek() const { return atEnd() ? nullptr : &m_tokens[m_pos]; }
    const Token* next() { return atEnd() ? nullptr : &m_tokens[m_pos++]; }
    bool nextIsWord(std::string_view w) const { return !atEnd() && !peek()->isText && peek()->text == w; }

private:
    const std::vector<Token>& m_tokens;
    size_t m_pos;
};

class Assembler {
public:
    Assembler(const runtime::ScrambleKey& key, bool forceScrambled) : m_key(key)
    {
        m_image.scrambled = forceScrambled;
    }

    AsmResult run(std::string_view source);

private:
    enum class FixupKind { Relative32, Absolute32, Absolute16, Absolute8 };
    struct Fixup {
        bool trailing; // in the bytes after the code
        size_t at;
        FixupKind kind;
        std::string label;
        int line;
    };
    struct Label {
        uint32_t offset;
        int line;
        bool fromFunction;
        bool ambiguous;
    };
    struct PendingFunction {
        uint32_t hash;
        uint32_t offset;
        std::string offsetLabel; // resolved at the end when set
        int line;
    };

    void assembleLine(std::string_view text);
    void directive(const std::string& name, TokenCursor& c);
    void instruction(const std::string& word, TokenCursor& c);
    void defineLabel(const std::string& name, bool fromFunction);

    // Operand readers: each reports its own error and returns false.
    bool expectWord(TokenCursor& c, const char* what, std::string& out);
    bool integerOperand(TokenCursor& c, const char* what, int64_t min, int64_t max, int64_t& out);
    bool hashOperand(TokenCursor& c, bool syscall, uint32_t& out);
    bool floatOperand(TokenCursor& c, uint32_t& bits);
    bool textOperand(TokenCursor& c);
    bool varOperand(TokenCursor& c, const TextMnemonic& m);
    bool jumpOperand(TokenCursor& c);
    bool typesOperand(TokenCursor& c);
    bool jumpTableOperand(TokenCursor& c);
    bool dataDirective(TokenCursor& c, int width, bool isSigned);

    std::vector<uint8_t>& out() { return m_inTrailing ? m_trailing : m_image.code; }
    void emit8(uint8_t v) { out().push_back(v); }
    void emit16(uint16_t v)
    {
        emit8(static_cast<uint8_t>(v));
        emit8(static_cast<uint8_t>(v >> 8));
    }
    void emit32(uint32_t v)
    {
        emit16(static_cast<uint16_t>(v));
        emit16(static_cast<uint16_t>(v >> 16));
    }
    uint32_t here() const { return static_cast<uint32_t>(m_image.code.size()); }
    void addFixup(FixupKind kind, const std::string& label)
    {
        m_fixups.push_back({m_inTrailing, out().size(), kind, label, m_line});
    }
    std::optional<uint32_t> resolve(const std::string& label, int line);
    void error(std::string message) { error(m_line, std::move(message)); }
    void error(int line, std::string message)
    {
        if (m_errors.size() < kMaxErrors)
            m_errors.push_back({line, std::move(message)});
    }

    const runtime::ScrambleKey& m_key;
    runtime::ObjectImage m_image;
    std::vector<uint8_t> m_trailing;
    std::map<std::string, Label> m_labels;
    std::vector<Fixup> m_fixups;
    std::vector<PendingFunction> m_functions;
    std::optional<std::string> m_entryLabel;
    int m_entryLine = 0;
    bool m_entrySet = false;
    bool m_readMarksSet = false;
    bool m_inTrailing = false;
    int m_line = 0;
    std::vector<AsmError> m_errors;
};

AsmResult Assembler::run(std::string_view source)
{
    if (source.substr(0, 3) == "\xEF\xBB\xBF")
        source.remove_prefix(3);
    size_t start = 0;
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        ++m_line;
        assembleLine(source.substr(start, end - start));
        start = end + 1;
    }

    for (const auto& f : m_fixups) {
        auto target = resolve(f.label, f.line);
        if (!target)
            continue;
        auto& bytes = f.trailing ? m_trailing : m_image.code;
        uint8_t* p = bytes.data() + f.at;
        switch (f.kind) {
        case FixupKind::Relative32:
            base::storeUint32LE(p, *target - static_cast<uint32_t>(f.at + 4));
            break;
        case FixupKind::Absolute32: base::storeUint32LE(p, *target); break;
        case FixupKind::Absolute16:
            if (*target > 0xFFFF)
                error(f.line, "label '" + f.label + "' lies beyond 0xFFFF and does not fit in .u16");
            base::storeUint16LE(p, static_cast<uint16_t>(*target));
            break;
        case FixupKind::Absolute8:
            if (*target > 0xFF)
                error(f.line, "label '" + f.label + "' lies beyond 0xFF and does not fit in .byte");
            *p = static_cast<uint8_t>(*target);
            break;
        }
    }
    for (const auto& f : m_functions) {
        uint32_t offset = f.offset;
        if (!f.offsetLabel.empty()) {
            auto target = resolve(f.offsetLabel, f.line);
            offset = target.value_or(0);
        }
        m_image.functions.push_back({f.hash, offset});
    }
    if (m_entryLabel) {
        if (auto target = resolve(*m_entryLabel, m_entryLine))
            m_image.entry = *target;
    }

    AsmResult result;
    result.errors = std::move(m_errors);
    if (!result.errors.empty())
        return result;
    if (m_image.functions.size() > 0x7FFFFFFF) {
        result.errors.push_back({m_line, "too many functions"});
        return result;
    }
    result.bytes = runtime::writeObject(m_image, m_key);
    result.bytes.insert(result.bytes.end(), m_trailing.begin(), m_trailing.end());
    result.ok = true;
    return result;
}

std::optional<uint32_t> Assembler::resolve(const std::string& label, int line)
{
    auto it = m_labels.find(label);
    if (it == m_labels.end()) {
        error(line, "undefined label '" + label + "'");
        return std::nullopt;
    }
    if (it->second.ambiguous) {
        error(line, "'" + label + "' names more than one function; put a label at the one you mean");
        return std::nullopt;
    }
    return it->second.offset;
}

void Assembler::defineLabel(const std::string& name, bool fromFunction)
{
    if (m_inTrailing) {
        error("labels cannot be placed after .trailing: they name code positions");
        return;
    }
    auto [it, inserted] = m_labels.try_emplace(name, Label {here(), m_line, fromFunction, false});
    if (inserted)
        return;
    if (fromFunction && it->second.fromFunction)
        it->second.ambiguous = true;
    else
        error("'" + name + "' is already defined on line " + std::to_string(it->second.line));
}

void Assembler::assembleLine(std::string_view text)
{
    LexedLine line = lexLine(text);
    if (!line.error.empty()) {
        error(line.error);
        return;
    }
    for (const auto& label : line.labels)
        defineLabel(label, false);
    if (line.tokens.empty())
        return;
    const Token& first = line.tokens[0];
    if (first.isText) {
        error("a line starts with an instruction, a directive or a label, not with text");
        return;
    }
    TokenCursor c(line.tokens, 1);
    if (first.text[0] == '.')
        directive(first.text, c);
    else
        instruction(first.text, c);
}

bool Assembler::expectWord(TokenCursor& c, const char* what, std::string& out)
{
    const Token* t = c.next();
    if (!t) {
        error(std::string("missing ") + what);
        return false;
    }
    if (t->isText) {
        error(std::string("expected ") + what + ", not text");
        return false;
    }
    out = t->text;
    return true;
}

bool Assembler::integerOperand(TokenCursor& c, const char* what, int64_t min, int64_t max, int64_t& out)
{
    std::string word;
    if (!expectWord(c, what, word))
        return false;
    auto v = parseInteger(word);
    if (!v) {
        error(std::string("expected ") + what + ", got '" + word + "'");
        return false;
    }
    if (*v < min || *v > max) {
        error(std::string(what) + " " + word + " is out of range (" + std::to_string(min) + " to " +
            std::to_string(max) + ")");
        return false;
    }
    out = *v;
    return true;
}

bool Assembler::hashOperand(TokenCursor& c, bool syscall, uint32_t& out)
{
    std::string word;
    if (!expectWord(c, syscall ? "a system call (name or number)" : "a name or hash number", word))
        return false;
    if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-')) {
        auto v = parseInteger(word);
        if (!v || *v < 0 || *v > 0xFFFFFFFFll) {
            error("bad hash number '" + word + "' (0 to 0xFFFFFFFF)");
            return false;
        }
        out = static_cast<uint32_t>(*v);
        return true;
    }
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
    if (ec != std::errc() || end != word.data() + word.size()) {
        error("expected a float, got '" + word + "' (exact bits: raw 0x3F800000)");
        return false;
    }
    std::memcpy(&bits, &f, 4);
    return true;
}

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

bool Assembler::varOperand(TokenCursor& c, const TextMnemonic& m)
{
    VarRef ref;
    if (c.nextIsWord("raw")) {
        c.next();
        if (m.explicitType) {
            error("a raw variable reference gives the whole flags word; drop the type suffix of the mnemonic");
            return false;
        }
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
        ref.flags = static_cast<uint16_t>(ref.flags | *m.valueType << VarFlags::kTypeShift);
    }
    emit16(ref.flags);
    emit32(ref.hash);
    emit16(static_cast<uint16_t>(ref.slot));
    return true;
}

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
    addFixup(FixupKind::Relative32, word);
    emit32(0);
    return true;
}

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
    std::optional<size_t> cacheAt;
    for (const char* k = op.operands; *k; ++k) {
        bool ok = true;
        int64_t v = 0;
        uint32_t bits = 0;
        switch (*k) {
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
            cacheAt.reset();
            continue;
        }
        error("unexpected operand '" + (t->isText ? std::string("\"...\"") : t->text) + "' after " + word);
        return;
    }
}

bool Assembler::dataDirective(TokenCursor& c, int width, bool isSigned)
{
    if (c.atEnd()) {
        error("a data directive needs at least one value");
        return false;
    }
    // Unsigned directives also take negative values (.u16 -1 is 0xFFFF).
    int64_t min = -(int64_t(1) << (width * 8 - 1));
    int64_t max = isSigned ? -min - 1 : (int64_t(1) << (width * 8)) - 1;
    while (!c.atEnd()) {
        std::string word;
        if (!expectWord(c, "a number or label", word))
            return false;
        int64_t v = 0;
        if (auto n = parseInteger(word)) {
            if (*n < min || *n > max) {
                error("value " + word + " does not fit in " + std::to_string(width * 8) + " bits");
                return false;
            }
            v = *n;
        } else if (isLabelName(word)) {
            addFixup(width == 4 ? FixupKind::Absolute32 : width == 2 ? FixupKind::Absolute16 : FixupKind::Absolute8,
                word);
        } else {
            error("expected a number or label, got '" + word + "'");
            return false;
        }
        for (int i = 0; i < width; ++i)
            emit8(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
    return true;
}

void Assembler::directive(const std::string& name, TokenCursor& c)
{
    bool ok = true;
    if (name == ".byte") {
        ok = dataDirective(c, 1, false);
    } else if (name == ".u16") {
        ok = dataDirective(c, 2, false);
    } else if (name == ".u32") {
        ok = dataDirective(c, 4, false);
    } else if (name == ".i32") {
        ok = dataDirective(c, 4, true);
    } else if (name == ".trailing") {
        m_inTrailing = true;
    } else if (m_inTrailing) {
        error(name + " cannot follow .trailing; only data directives can");
        return;
    } else if (name == ".function") {
        std::string word;
        if (!expectWord(c, "a function name or hash number", word))
            return;
        bool isNumber = (word[0] >= '0' && word[0] <= '9') || word[0] == '-';
        uint32_t hash = 0;
        if (isNumber) {
            auto v = parseInteger(word);
            if (!v || *v < 0 || *v > 0xFFFFFFFFll) {
                error("bad hash number '" + word + "' (0 to 0xFFFFFFFF)");
                return;
            }
            hash = static_cast<uint32_t>(*v);
        } else {
            std::string e = hashName(word, hash);
            if (!e.empty()) {
                error(e);
                return;
            }
        }
        PendingFunction f {hash, here(), {}, m_line};
        if (const Token* t = c.peek(); t && !t->isText && t->text.rfind("offset=", 0) == 0) {
            c.next();
            std::string target = t->text.substr(7);
            if (auto v = parseInteger(target)) {
                if (*v < 0 || *v > 0xFFFFFFFFll) {
                    error("bad function offset '" + target + "'");
                    return;
                }
                f.offset = static_cast<uint32_t>(*v);
            } else if (isLabelName(target)) {
                f.offsetLabel = target;
            } else {
                error("expected offset=LABEL or offset=NUMBER, got '" + t->text + "'");
                return;
            }
        } else if (!isNumber && isLabelName(word)) {
            defineLabel(word, true);
        }
        m_functions.push_back(std::move(f));
    } else if (name == ".entry") {
        if (m_entrySet) {
            error(".entry is given twice");
            return;
        }
        m_entrySet = true;
        std::string word;
        if (!expectWord(c, "the entry (label, function, offset or none)", word))
            return;
        if (word == "none") {
            m_image.entry = runtime::kNoEntry;
        } else if (auto v = parseInteger(word)) {
            if (*v < 0 || *v > 0xFFFFFFFFll) {
                error("bad entry offset '" + word + "'");
                return;
            }
            m_image.entry = static_cast<uint32_t>(*v);
        } else if (isLabelName(word)) {
            m_entryLabel = word;
            m_entryLine = m_line;
        } else {
            error("expected a label, function name, offset or none, got '" + word + "'");
            return;
        }
    } else if (name == ".readmarks") {
        if (m_readMarksSet) {
            error(".readmarks is given twice");
            return;
        }
        m_readMarksSet = true;
        int64_t v;
        if (!integerOperand(c, "a read-mark count", INT32_MIN, 0xFFFFFFFFll, v))
            return;
        m_image.readMarkCount = static_cast<int32_t>(static_cast<uint32_t>(v));
    } else if (name == ".scrambled") {
        m_image.scrambled = true;
    } else {
        error("unknown directive '" + name + "'");
        return;
    }
    if (ok && !c.atEnd())
        error("unexpected operand after " + name);
}

} // namespace

AsmResult assemble(std::string_view source, const runtime::ScrambleKey& key, bool forceScrambled)
{
    return Assembler(key, forceScrambled).run(source);
}

} // namespace quoril::tools
