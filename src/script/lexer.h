// Splits a script source into tokens.
#pragma once

#include "script/diagnostics.h"
#include "script/token.h"

#include <string_view>
#include <vector>

namespace quoril::script {

// Names longer than this many bytes are an error.
inline constexpr size_t kMaxNameBytes = 255;

// The value of a float literal's text, infinite when out of range.
float floatValue(std::string_view digits);

// Lexes `text` (UTF-8) into tokens, ending with one Tok::End. Offsets count
// from `baseOffset`, so text embedded in a larger source keeps the source's
// positions. Errors go to `diags`; lexing goes on after each.
std::vector<Token> lex(std::string_view text, Diagnostics& diags, uint32_t baseOffset = 0, int baseLine = 1);

} // namespace quoril::script
