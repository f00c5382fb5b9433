// The assembler's directives: functions, entry, header fields and data.
#include "assembler.h"

#include "runtime/object_file.h"

namespace quoril::tools {

namespace {

// Handles the words that start with a dot, which emit data or fill in the header and the function
// table. directive() picks the handler, and each handler reports its own errors and returns false.
// Numbers are stored at once, while label operands are only noted and resolved after the last
// line, so they may name something defined further down. After .trailing, bytes go to a separate
// buffer and only data directives are accepted.
bool startsNumber(const std::string& word) { return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-'); }

} // namespace

bool Assembler::dataDirective(TokenCursor& c, int width, bool isSigned)
{
    if (c.atEnd()) {
        error("a data directive needs at least one value");
        return false;
    }
    // Unsigned directives also take negative values (.u16 -1 is 0xFFFF).
    int64_t min = -(int64_t(1) << (width * 8 - 1));
    // For one unsigned byte the range is -128 to 255; for .i32 it is -2147483648 to 2147483647.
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
            // The fixup notes the current end of the buffer, so it must be added before the
            // placeholder zeros are emitted below; otherwise the patch would land behind them.
            addFixup(width == 4 ? FixupKind::Absolute32 : width == 2 ? FixupKind::Absolute16 : FixupKind::Absolute8,
                word);
        } else {
            error("expected a number or label, got '" + word + "'");
            return false;
        }
        // Low byte first: .u32 0x12345678 becomes 78 56 34 12.
        for (int i = 0; i < width; ++i)
            emit8(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
    return true;
}

bool Assembler::functionDirective(TokenCursor& c)
{
    std::string word;
    if (!expectWord(c, "a function name or hash number", word))
        return false;
    // Without an offset= operand the function starts at the current code position.
    PendingFunction f {0, here(), {}, m_line};
    // A word that starts with a digit or a minus sign is taken as the hash itself; any other word
    // is hashed as a name.
    if (startsNumber(word)) {
        auto v = parseInteger(word);
        if (!v || *v < 0 || *v > 0xFFFFFFFFll) {
            error("bad hash number '" + word + "' (0 to 0xFFFFFFFF)");
            return false;
        }
        f.hash = static_cast<uint32_t>(*v);
    } else if (std::string e = hashName(word, f.hash); !e.empty()) {
        error(e);
        return false;
    }
    if (const Token* t = c.peek(); t && !t->isText && t->text.rfind("offset=", 0) == 0) {
        c.next();
        // Skips the 7 characters of "offset=".
        std::string target = t->text.substr(7);
        if (auto v = parseInteger(target)) {
            if (*v < 0 || *v > 0xFFFFFFFFll) {
                error("bad function offset '" + target + "'");
                return false;
            }
            f.offset = static_cast<uint32_t>(*v);
        } else if (isLabelName(target)) {
            f.offsetLabel = target;
        } else {
            error("expected offset=LABEL or offset=NUMBER, got '" + t->text + "'");
            return false;
        }
    } else if (!startsNumber(word) && isLabelName(word)) {
        // Only a function placed here by name also becomes a label. With offset= or a bare hash
        // number no label is defined, so jumps and .entry cannot refer to it by that name.
        defineLabel(word, true);
    }
    m_functions.push_back(std::move(f));
    return true;
}

bool Assembler::entryDirective(TokenCursor& c)
{
    // Lines are counted from 1, so 0 can stand for "no .entry yet".
    if (m_entryLine != 0) {
        error(".entry is given twice (first on line " + std::to_string(m_entryLine) + ")");
        return false;
    }
    // Set before the operand is checked, so a second .entry is reported even when the first one
    // was bad.
    m_entryLine = m_line;
    std::string word;
    if (!expectWord(c, "the entry (label, function, offset or none)", word))
        return false;
    // Tested before label names, so a label called "none" cannot be used as the entry.
    if (word == "none") {
        m_image.entry = runtime::kNoEntry;
    } else if (auto v = parseInteger(word)) {
        if (*v < 0 || *v > 0xFFFFFFFFll) {
            error("bad entry offset '" + word + "'");
            return false;
        }
        m_image.entry = static_cast<uint32_t>(*v);
    } else if (isLabelName(word)) {
        m_entryLabel = word;
    } else {
        error("expected a label, function name, offset or none, got '" + word + "'");
        return false;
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
        ok = functionDirective(c);
    } else if (name == ".entry") {
        ok = entryDirective(c);
    } else if (name == ".readmarks") {
        int64_t v = 0;
        // Accepts signed and unsigned spelling of the same 32 bits: -1 and 0xFFFFFFFF both end up
        // as -1.
        ok = integerOperand(c, "a read-mark count", INT32_MIN, 0xFFFFFFFFll, v);
        m_image.readMarkCount = static_cast<int32_t>(static_cast<uint32_t>(v));
    } else if (name == ".scrambled") {
        m_image.scrambled = true;
    } else {
        error("unknown directive '" + name + "'");
        return;
    }
    // Leftover operands are reported only if the directive itself succeeded, so a bad line does
    // not get a second message about the words it never reached.
    if (ok && !c.atEnd())
        error("unexpected operand after " + name);
}

} // namespace quoril::tools
