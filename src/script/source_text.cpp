// Decoding of script sources and the mapping from offsets to positions.
#include "script/source_text.h"

#include "base/cp932.h"
#include "base/utf8_sequence.h"

#include <algorithm>

namespace quoril::script {

// Turns raw script bytes into UTF-8 text and maps byte offsets in that text to lines and columns.
// The constructor drops a byte-order mark, tests the bytes as UTF-8, then as CP932, and indexes
// the line starts last, since position() and lineText() rely on them. Offsets therefore refer to
// the stored text, not to the bytes passed in.
size_t utf8SequenceLength(std::string_view s, size_t i, uint32_t* codePoint)
{
    uint32_t cp = 0;
    size_t n = base::utf8Sequence(s, i, cp);
    if (codePoint)
        *codePoint = cp;
    return n;
}

namespace {

// Offset of the first byte that breaks UTF-8, or npos.
size_t firstBadUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t n = utf8SequenceLength(s, i);
        if (n == 0)
            return i;
        i += n;
    }
    return std::string_view::npos;
}

// Offset of the first byte that breaks CP932 structure, or npos.
size_t firstBadCp932(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            ++i;
            continue;
        }
        if (!base::isLeadByte(c) || i + 1 >= s.size())
            return i;
        auto t = static_cast<unsigned char>(s[i + 1]);
        if (t < 0x40 || t == 0x7F || t > 0xFC)
            return i;
        i += 2;
    }
    return std::string_view::npos;
}

} // namespace

SourceText::SourceText(std::string name, std::string_view bytes) : m_name(std::move(name))
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    size_t badUtf8 = firstBadUtf8(bytes);
    // UTF-8 is tried first because some bytes pass both checks: C3 A9 is one UTF-8 character but
    // also two single-byte CP932 ones, and here it stays UTF-8.
    if (badUtf8 == std::string_view::npos) {
        m_text.assign(bytes);
    } else if (firstBadCp932(bytes) == std::string_view::npos) {
        m_text = base::cp932ToUtf8(bytes);
        m_wasCp932 = true;
    } else {
        // Neither: keep the bytes so the position of the fault can be shown.
        m_text.assign(bytes);
        m_valid = false;
        // Counted after the byte-order mark is removed, so it indexes m_text and suits position().
        m_badByte = badUtf8;
    }
    indexLines();
}

void SourceText::indexLines()
{
    m_lineStarts.push_back(0);
    for (size_t i = 0; i < m_text.size(); ++i)
        if (m_text[i] == '\n')
            m_lineStarts.push_back(static_cast<uint32_t>(i + 1));
}

SourcePosition SourceText::position(size_t offset) const
{
    offset = std::min(offset, m_text.size());
    auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), static_cast<uint32_t>(offset));
    int line = static_cast<int>(it - m_lineStarts.begin());
    size_t start = m_lineStarts[line - 1];
    int column = 1;
    for (size_t i = start; i < offset;) {
        size_t n = utf8SequenceLength(m_text, i);
        // A malformed byte counts as one column, so the loop still advances through text kept as
        // invalid.
        i += n ? n : 1;
        ++column;
    }
    return {line, column};
}

std::string_view SourceText::lineText(int line) const
{
    if (line < 1 || line > static_cast<int>(m_lineStarts.size()))
        return {};
    size_t start = m_lineStarts[line - 1];
    // The next line's start minus one is the '\n' itself, which is left out; the last line runs to
    // the end of the text.
    size_t end = line < static_cast<int>(m_lineStarts.size()) ? m_lineStarts[line] - 1 : m_text.size();
    std::string_view text(m_text.data() + start, end - start);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return text;
}

} // namespace quoril::script
