// Splits one line of assembly source into labels and operand tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::tools {

struct Token {
    bool isText = false; // a quoted literal
    std::string text;    // a word as written, or the literal's CP932 bytes
};

struct LexedLine {
    std::vector<std::string> labels; // "name:" definitions at the start
    std::vector<Token> tokens;       // the rest, up to a ';' comment
    std::string error;               // set when the line cannot be split
};

// Words are runs of characters other than space, tab, '"' and ';'. A word
// at the start that ends in ':' and is a label name defines a label.
LexedLine lexLine(std::string_view line);

// Label names: a letter, '_', '.', '$' or a non-ASCII byte first, then also
// digits and '@' (so function names such as $main@GLOBAL qualify).
bool isLabelName(std::string_view word);

// Integers: optional '-', then decimal digits or 0x and hex digits.
std::optional<int64_t> parseInteger(std::string_view word);

} // namespace quoril::tools
