// The tokens of the script language.
#pragma once

#include <cstdint>
#include <string_view>

namespace quoril::script {

enum class Tok : uint8_t {
    End,
    Newline,   // ends a statement (not produced inside parentheses or brackets)
    Name,      // a word without sigil: keywords, constants, system calls, speakers
    Variable,  // a word with a sigil # @ % _ (the sigil is part of the text)
    Function,  // a word starting with $
    Integer,
    Float,
    String,    // text holds the body between the quotes, escapes unresolved
    Punct,     // operators and punctuation; text holds the spelling
    Bad,       // a character the language has no use for
};

struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    uint32_t offset = 0; // byte offset in the source
    int line = 0;        // 1-based line
    // Binary operators: 1 (||) to 10 (* / %), loosest first; 0 otherwise.
    uint8_t binaryLevel = 0;
    // Integer: the literal's 32 bits (a Float is read from its text).
    uint32_t integer = 0;

    bool is(Tok k, std::string_view t) const { return kind == k && text == t; }
    bool punct(std::string_view t) const { return kind == Tok::Punct && text == t; }
    bool word(std::string_view t) const { return kind == Tok::Name && text == t; }
};

} // namespace quoril::script
