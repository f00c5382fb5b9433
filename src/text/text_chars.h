// Characters of message text: glyph keys and the CP932 byte pairs the layout
// looks for.
#pragma once

#include "base/cp932.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quoril::text {

// Byte pairs of the characters the layout treats specially (CP932).
inline constexpr std::string_view kOpenQuote = "\x81\x75";        // 「
inline constexpr std::string_view kCloseQuote = "\x81\x76";       // 」
inline constexpr std::string_view kOpenDoubleQuote = "\x81\x77";  // 『
inline constexpr std::string_view kCloseDoubleQuote = "\x81\x78"; // 』
inline constexpr std::string_view kOpenParen = "\x81\x69";        // （
inline constexpr std::string_view kCloseParen = "\x81\x6A";       // ）
inline constexpr std::string_view kPerMille = "\x81\xF1";         // ‰, drawn as a full-width space
inline constexpr std::string_view kFullWidthSpace = "\x81\x40";   // 　

// Byte length of the character at text[i]: 2 for a lead byte followed by a
// trail byte, else 1 (a lead byte at the very end stands alone).
inline size_t charBytes(std::string_view text, size_t i)
{
    return base::isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// The 16-bit key of one character: its byte, or for a double-byte character
// the first byte plus 256 times the second.
inline uint16_t glyphKey(std::string_view ch)
{
    auto b0 = static_cast<unsigned char>(ch[0]);
    if (ch.size() < 2)
        return b0;
    return static_cast<uint16_t>(b0 | static_cast<unsigned char>(ch[1]) << 8);
}

inline bool isDoubleByteKey(uint16_t key) { return key > 0xFF; }

// Byte offset of the first occurrence of `part` that starts on a character
// boundary, or npos.
inline size_t findChars(std::string_view text, std::string_view part)
{
    if (part.empty())
        return 0;
    for (size_t i = 0; i + part.size() <= text.size(); i += charBytes(text, i)) {
        if (text.compare(i, part.size(), part) == 0)
            return i;
    }
    return std::string_view::npos;
}

inline bool containsChars(std::string_view text, std::string_view part)
{
    return findChars(text, part) != std::string_view::npos;
}

} // namespace quoril::text
