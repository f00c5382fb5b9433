// A script source as the compiler reads it: UTF-8 text (decoded from UTF-8
// or CP932) with the line starts that turn byte offsets into positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::script {

// A position in a source: 1-based line and column, the column counted in
// characters.
struct SourcePosition {
    int line = 0;
    int column = 0;
};

class SourceText {
public:
    // Takes the file's bytes. UTF-8 (with or without a byte-order mark) is
    // kept; text that is not UTF-8 but reads as CP932 is converted. Anything
    // else leaves `valid()` false with the position of the first bad byte.
    SourceText(std::string name, std::string_view bytes);

    const std::string& name() const { return m_name; }
    std::string_view text() const { return m_text; }
    bool valid() const { return m_valid; }
    bool wasCp932() const { return m_wasCp932; }
    // Byte offset of the first byte that is neither UTF-8 nor CP932.
    size_t badByteOffset() const { return m_badByte; }

    SourcePosition position(size_t offset) const;
    // The text of line `line` (1-based) without its line end.
    std::string_view lineText(int line) const;

private:
    void indexLines();

    std::string m_name;
    std::string m_text;
    std::vector<uint32_t> m_lineStarts;
    bool m_valid = true;
    bool m_wasCp932 = false;
    size_t m_badByte = 0;
};

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
size_t utf8SequenceLength(std::string_view s, size_t i, uint32_t* codePoint = nullptr);

} // namespace quoril::script
