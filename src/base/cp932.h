// Conversion between engine text (CP932 bytes) and UTF-8 at human and
// file-system boundaries.
#pragma once

#include <string>
#include <string_view>

namespace quoril::base {

// True for a CP932 lead byte (0x81-0x9F, 0xE0-0xFC): it and the byte after it
// form one character.
constexpr bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Converts CP932 bytes to UTF-8. Bytes that do not convert become U+FFFD, so
// damaged text still reaches the user readably: a lead byte with a trail
// byte as one, a lone lead byte or any other byte alone (the byte after a
// lone lead byte converts on its own). `exact` tells whether nothing was
// replaced.
std::string cp932ToUtf8(std::string_view cp932);
std::string cp932ToUtf8(std::string_view cp932, bool& exact);

// Converts UTF-8 to CP932. Characters CP932 lacks become "?"; a byte that
// starts no well-formed UTF-8 sequence is passed through unchanged, and the
// bytes after it convert on their own. `exact` tells whether everything
// converted.
std::string utf8ToCp932(std::string_view utf8);
std::string utf8ToCp932(std::string_view utf8, bool& exact);

// Engine messages are written as UTF-8 literals; this gives their CP932 form.
inline std::string engineText(std::string_view utf8) { return utf8ToCp932(utf8); }

} // namespace quoril::base
