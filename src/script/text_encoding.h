// Text literals of the language: escapes and the conversion to the CP932
// bytes that objects hold.
#pragma once

#include <string>
#include <string_view>

namespace quoril::script {

// Converts UTF-8 text to CP932. Returns an empty message on success, else
// says which character CP932 lacks.
std::string toCp932(std::string_view utf8, std::string& out);

// Resolves one escape at body[i] (body[i] is the backslash): \n \r \t \"
// \\ \{ \} and \xNN (the byte NN, unconverted). Appends the character to
// `utf8`, or for \xNN sets `rawByte` and `byte`; returns the escape's length,
// 0 when it is unknown.
size_t escapeAt(std::string_view body, size_t i, std::string& utf8, bool& rawByte, unsigned char& byte);

} // namespace quoril::script
