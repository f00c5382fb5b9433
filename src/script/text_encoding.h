// Text literals of the language: escapes and the conversion to the CP932
// bytes that objects hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quoril::script {

// Converts UTF-8 text to CP932, remembering each character's bytes, so a
// source's many texts convert each distinct character once.
class TextEncoder {
public:
    // Appends the CP932 form of `utf8` to `out`. Returns an empty message on
    // success, else says which character CP932 lacks.
    std::string append(std::string_view utf8, std::string& out);

private:
    std::unordered_map<uint32_t, std::string> m_known; // code point: CP932 bytes, empty when it has none
};

// The same with a fresh encoder, for single names.
std::string toCp932(std::string_view utf8, std::string& out);

// Resolves one escape at body[i] (body[i] is the backslash): \n \r \t \"
// \\ \{ \} and \xNN (the byte NN, unconverted). Appends the character to
// `utf8`, or for \xNN sets `rawByte` and `byte`; returns the escape's length,
// 0 when it is unknown.
size_t escapeAt(std::string_view body, size_t i, std::string& utf8, bool& rawByte, unsigned char& byte);

} // namespace quoril::script
