// Recording and printing the compiler's messages.
#include "script/diagnostics.h"

namespace quoril::script {

void Diagnostics::error(size_t offset, std::string message)
{
    if (full())
        return;
    ++m_errorCount;
    m_items.push_back({Severity::Error, offset, std::move(message)});
    if (full())
        m_items.push_back({Severity::Error, offset, "too many errors; stopping here"});
}

void Diagnostics::warning(size_t offset, std::string message)
{
    if (m_items.size() < 4 * kMaxErrors)
        m_items.push_back({Severity::Warning, offset, std::move(message)});
}

namespace {

constexpr size_t kShownBefore = 60; // characters of a long line shown before the caret
constexpr size_t kShownAfter = 60;

// East Asian wide characters take two terminal cells; the caret line
// counts them so that the caret lands under the right character.
bool isWide(uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
        (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
        (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

} // namespace

std::string formatDiagnostic(const SourceText& source, const Diagnostic& d)
{
    SourcePosition pos = source.position(d.offset);
    std::string out = source.name() + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) + ": ";
    if (d.severity == Severity::Warning)
        out += "warning: ";
    out += d.message;
    out += '\n';

    std::string_view line = source.lineText(pos.line);
    // Split the line into characters; a damaged byte counts as one.
    std::vector<std::pair<size_t, size_t>> chars; // offset, length
    for (size_t i = 0; i < line.size();) {
        size_t n = utf8SequenceLength(line, i);
        if (n == 0)
            n = 1;
        chars.push_back({i, n});
        i += n;
    }
    size_t caret = static_cast<size_t>(pos.column - 1);
    size_t first = caret > kShownBefore ? caret - kShownBefore : 0;
    size_t last = std::min(chars.size(), caret + kShownAfter);
    std::string shown = first > 0 ? "..." : "";
    std::string under = first > 0 ? "   " : "";
    for (size_t k = first; k < last; ++k) {
        std::string_view c = line.substr(chars[k].first, chars[k].second);
        uint32_t cp = 0;
        bool good = utf8SequenceLength(line, chars[k].first, &cp) != 0;
        if (!good) {
            shown += "\xEF\xBF\xBD"; // a damaged byte is shown as U+FFFD
            cp = 0xFFFD;
        } else if (cp < 0x20 && cp != '\t') {
            shown += ' ';
            cp = ' ';
        } else {
            shown += c;
        }
        if (k < caret)
            under += cp == '\t' ? "\t" : (isWide(cp) ? "  " : " ");
    }
    if (last < chars.size())
        shown += "...";
    out += "    " + shown + "\n    " + under + "^\n";
    return out;
}

} // namespace quoril::script
