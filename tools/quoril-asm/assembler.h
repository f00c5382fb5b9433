// The assembler's state while it reads one source: code written so far,
// labels, pending fixups and the header fields.
#pragma once

#include "operand_syntax.h"
#include "script_assembly.h"
#include "source_lexer.h"

#include "runtime/object_file.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::tools {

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

// Reads a source line by line, writing code as it goes; label uses are
// patched at the end, when every label is known.
class Assembler {
public:
    Assembler(const runtime::ScrambleKey& key, bool forceScrambled) : m_key(key)
    {
        m_image.scrambled = forceScrambled;
    }

    AsmResult run(std::string_view source);

private:
    static constexpr size_t kMaxErrors = 100;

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
    bool functionDirective(TokenCursor& c);
    bool entryDirective(TokenCursor& c);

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
    int m_entryLine = 0; // line of the .entry directive, 0 when none
    bool m_inTrailing = false;
    int m_line = 0;
    std::vector<AsmError> m_errors;
};

} // namespace quoril::tools
