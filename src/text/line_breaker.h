// Breaking one line of message text by the line-breaking rules and the
// hanging indent of quotations. Pure: advances come from the caller.
#pragma once

#include "text/kinsoku_table.h"

#include <functional>
#include <string_view>
#include <vector>

namespace quoril::text {

struct LineRules {
    // "KINSOKU_TYPE": 0 moves a character pair rather than break a rule; 1
    // and more break by the room left; 2 and more also keep a hanging zone
    // of 2 x type x font width at the right edge for characters that may not
    // begin a line.
    int kinsokuType = 0;
    bool spaceIndent = true; // "SPACEINDENT": an opening quote indents the lines after it
    int indentOffset = 0;    // "INDENTOFFSET": added to that indent
    const KinsokuTable* lineStart = nullptr; // may not begin a line
    const KinsokuTable* lineEnd = nullptr;   // may not end a line
};

struct LineRequest {
    std::string_view pending; // text still to lay out (CP932)
    int available = 0;        // room from the pen to the area's right edge
    int fontWidth = 0;        // the console font's (half-width) width
    int indent = 0;           // hanging indent before this line
    bool pairMode = false;    // （ 『 ） 』 indent like 「 and 」
};

struct LineBreak {
    size_t bytes = 0;          // the line is pending.substr(0, bytes)
    int advance = 0;           // sum of the kept characters' advances
    int indent = 0;            // hanging indent after the kept characters
    std::vector<int> advances; // per kept character, in text order
};

using AdvanceOf = std::function<int(std::string_view ch)>;

// Takes characters from the front of the pending text while they fit; a
// character the rules send to the next line stays pending. The indent is
// that of the characters that stay in the line, so a quote sent on to the
// next line sets the indent there, not here.
LineBreak breakLine(const LineRequest& request, const LineRules& rules, const AdvanceOf& advanceOf);

// At a line start under a hanging indent: the text without its leading
// full-width spaces, then ASCII spaces, then full-width spaces again.
std::string_view stripIndentSpaces(std::string_view text);

} // namespace quoril::text
