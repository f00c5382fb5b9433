// The line-breaking rules of message text.
#include "text/line_breaker.h"

#include "text/text_chars.h"

namespace quoril::text {

namespace {

// Lays characters into one line until the next would pass the available width, then decides by the
// two tables whether the line ends there or gives one or two characters back. breakLine() keeps a
// Kept record and an advance for each accepted character, in step, so that giving characters back
// also restores the byte end and the indent of the character before them. stripIndentSpaces()
// trims the front of a line that starts under an indent.
struct Kept {
    size_t end = 0;
    std::string_view ch;
    int indentAfter = 0;
};

bool opensIndent(std::string_view ch, bool pairMode)
{
    return ch == kOpenQuote || (pairMode && (ch == kOpenParen || ch == kOpenDoubleQuote));
}

bool closesIndent(std::string_view ch, bool pairMode)
{
    return ch == kCloseQuote || (pairMode && (ch == kCloseParen || ch == kCloseDoubleQuote));
}

std::string_view stripFullWidthSpaces(std::string_view text)
{
    while (text.substr(0, 2) == kFullWidthSpace)
        text.remove_prefix(2);
    return text;
}

} // namespace

LineBreak breakLine(const LineRequest& request, const LineRules& rules, const AdvanceOf& advanceOf)
{
    const KinsokuTable empty;
    const KinsokuTable& lineStart = rules.lineStart ? *rules.lineStart : empty;
    const KinsokuTable& lineEnd = rules.lineEnd ? *rules.lineEnd : empty;
    const int k = rules.kinsokuType;
    const int w = request.fontWidth;
    const int avail = request.available;
    std::string_view text = request.pending;

    std::vector<Kept> kept;
    std::vector<int> advances;
    int total = 0;
    int indent = request.indent;
    size_t i = 0;
    while (i < text.size()) {
        const size_t len = charBytes(text, i);
        const std::string_view ch = text.substr(i, len);
        const int a = advanceOf(ch);
        const int t = total + a;
        const std::string_view prev = kept.empty() ? std::string_view() : kept.back().ch;
        const std::string_view prev2 = kept.size() < 2 ? std::string_view() : kept[kept.size() - 2].ch;

        // The hanging zone holds only characters that may not begin a line.
        if (k >= 2 && t > avail - 2 * k * w) {
            // With type 2, a font width of 12 and 480 available, the zone starts past 432. A
            // character is also taken there when prev may not end a line, as breaking here would
            // leave prev last.
            if (!lineEnd.contains(prev) && !lineStart.contains(ch))
                break;
        }
        if (t > avail) {
            if (prev.empty())
                break;
            // t - a is the width kept so far. With type 1, a font width of 12 and 240 available,
            // 216 sets endHere, while 228 sets it only if prev may not begin a line.
            bool endHere;
            if (k == 0)
                endHere = !lineEnd.contains(prev) && !lineStart.contains(ch);
            else
                endHere = t - a + 2 * w <= avail || lineStart.contains(prev);
            if (!endHere && !prev2.empty()) {
                // Pull back: prev (and an opening bracket before it) goes on
                // to the next line with c.
                if (!lineEnd.contains(prev2)) {
                    kept.pop_back();
                    advances.pop_back();
                } else if (k != 0) {
                    // prev2 may not end a line, so it goes along with prev; type 0 keeps both here
                    // instead.
                    kept.resize(kept.size() - 2);
                    advances.resize(advances.size() - 2);
                }
            }
            break;
        }
        total = t;
        if (opensIndent(ch, request.pairMode))
            indent = rules.spaceIndent ? rules.indentOffset + t : 0;
        else if (closesIndent(ch, request.pairMode))
            indent = 0;
        kept.push_back({i + len, ch, indent});
        advances.push_back(a);
        i += len;
    }

    LineBreak out;
    out.bytes = kept.empty() ? 0 : kept.back().end;
    out.indent = kept.empty() ? request.indent : kept.back().indentAfter;
    // total still counts characters given back, so the advance is summed from those that remain.
    for (int a : advances)
        out.advance += a;
    out.advances = std::move(advances);
    return out;
}

std::string_view stripIndentSpaces(std::string_view text)
{
    text = stripFullWidthSpaces(text);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return stripFullWidthSpaces(text);
}

} // namespace quoril::text
