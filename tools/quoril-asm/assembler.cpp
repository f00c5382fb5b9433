// The assembler: source text to a script object file.
#include "assembler.h"

#include "base/byte_reader.h"
#include "runtime/opcodes.h"

namespace quoril::tools {

// Turns source text into the bytes of an object file in two stages. The first reads line by line,
// appends code and data, records labels, and leaves a fixup wherever a label is used. The second
// runs when all labels are known: it patches the fixups, then settles the function offsets and the
// entry. Errors are collected along the way instead of stopping the work, and a single one means
// that no bytes are returned. The object holds the state of one source, so each source needs a new
// Assembler.
AsmResult Assembler::run(std::string_view source)
{
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first word.
    if (source.substr(0, 3) == "\xEF\xBB\xBF")
        source.remove_prefix(3);
    size_t start = 0;
    // With <= the text after the last newline is read as a line too, even when it is empty.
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
            // The distance counts from the end of the 4-byte field. A field at 10 that targets 4
            // gets 4 - 14 = -10, stored as 0xFFFFFFF6; the unsigned subtraction wraps as needed
            // for backward jumps.
            base::storeUint32LE(p, *target - static_cast<uint32_t>(f.at + 4));
            break;
        case FixupKind::Absolute32: base::storeUint32LE(p, *target); break;
        case FixupKind::Absolute16:
            // The cut-off value is still stored after this error, but it never gets out because
            // any error discards the result.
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
            // An unresolved label has already been reported by resolve, so the 0 is only a filler.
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
    // Trailing bytes are added after writeObject has run, so they are not part of the image it
    // receives and follow the finished object unchanged.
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
    // try_emplace leaves an existing entry alone, so the first definition keeps its offset and
    // line.
    auto [it, inserted] = m_labels.try_emplace(name, Label {here(), m_line, fromFunction, false});
    if (inserted)
        return;
    // Two functions may share a name as long as nobody refers to it; resolve reports the ambiguity
    // at the place of use. A clash that involves an ordinary label is an error right here.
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
    // Labels come before the rest of the line, so one that shares a line with an instruction gets
    // that instruction's offset.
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

// Both limits are inclusive. `out` is written only on success, so callers that go on after a
// failure see the value they put there.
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

AsmResult assemble(std::string_view source, const runtime::ScrambleKey& key, bool forceScrambled)
{
    // The assembler keeps a reference to `key`, which is enough because it lives only until the
    // end of this statement.
    return Assembler(key, forceScrambled).run(source);
}

} // namespace quoril::tools
