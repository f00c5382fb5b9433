// The well-formed UTF-8 sequence at a position, for the readers of UTF-8
// texts (script sources, the assembly text form).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quoril::base {

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4) with its code
// point in `cp`, or 0 for a byte that begins none: overlong forms,
// surrogates and values past U+10FFFF are not well formed.
inline size_t utf8Sequence(std::string_view s, size_t i, uint32_t& cp)
{
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    size_t n;
    uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - i < n)
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace quoril::base
