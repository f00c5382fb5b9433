// Line splitting and number syntax of the assembly form.
#include "source_lexer.h"

#include "text_literal.h"

namespace quoril::tools {

namespace {

// Turns one source line into leading labels and tokens, and turns number words into integers.
// lexLine walks the line once from left to right, hands the body of each quoted literal to
// decodeTextLiteral, and tests words that end in a colon with isLabelName. Numbers stay plain
// words there; parseInteger reads them in a separate call. Failure comes back in the result, as an
// error text or nullopt.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The parameter is unsigned because bytes of UTF-8 letters would be negative in a signed char and
// fail the >= 0x80 test.
bool isLabelStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '$' || c >= 0x80;
}

} // namespace

bool isLabelName(std::string_view word)
{
    if (word.empty() || !isLabelStart(static_cast<unsigned char>(word[0])))
        return false;
    for (unsigned char c : word)
        if (!isLabelStart(c) && !(c >= '0' && c <= '9') && c != '@')
            return false;
    return true;
}

std::optional<int64_t> parseInteger(std::string_view word)
{
    bool negative = false;
    if (!word.empty() && word[0] == '-') {
        negative = true;
        word.remove_prefix(1);
    }
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    // Rejects a lone "-" and more than 16 digits, leading zeros included. A bare "0x" keeps base
    // 10 above and fails at the x.
    if (word.empty() || word.size() > 16)
        return std::nullopt;
    int64_t value = 0;
    for (char c : word) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + d;
        // Tested after each digit, so value is at most 2^40 when the next round multiplies it.
        if (value > (int64_t(1) << 40))
            return std::nullopt; // far beyond any operand; stops overflow
    }
    return negative ? -value : value;
}

LexedLine lexLine(std::string_view line)
{
    LexedLine out;
    size_t i = 0;
    bool labelsAllowed = true;
    while (i < line.size()) {
        char c = line[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (c == ';')
            break;
        if (c == '"') {
            size_t j = i + 1;
            // A backslash takes the next character with it, so \" does not close the literal.
            while (j < line.size() && line[j] != '"')
                j += (line[j] == '\\' && j + 1 < line.size()) ? 2 : 1;
            if (j >= line.size()) {
                out.error = "text literal is not closed";
                return out;
            }
            Token t;
            t.isText = true;
            std::string error;
            if (!decodeTextLiteral(line.substr(i + 1, j - i - 1), t.text, error)) {
                out.error = error;
                return out;
            }
            out.tokens.push_back(std::move(t));
            labelsAllowed = false;
            i = j + 1;
            continue;
        }
        size_t j = i;
        // c is none of the stop characters, so the word is never empty and the outer loop
        // advances.
        while (j < line.size() && !isSpace(line[j]) && line[j] != '"' && line[j] != ';')
            ++j;
        std::string_view word = line.substr(i, j - i);
        // "a: b: set.i" gives two labels and one token; a later "c:" is a token.
        if (labelsAllowed && word.size() > 1 && word.back() == ':' && isLabelName(word.substr(0, word.size() - 1))) {
            out.labels.emplace_back(word.substr(0, word.size() - 1));
        } else {
            out.tokens.push_back(Token {false, std::string(word)});
            labelsAllowed = false;
        }
        i = j;
    }
    return out;
}

} // namespace quoril::tools
