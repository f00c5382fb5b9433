// Escapes and CP932 conversion of text literals.
#include "script/text_encoding.h"

#include "base/cp932.h"
#include "base/hex_digit.h"
#include "script/source_text.h"

#include <cstdio>

namespace quoril::script {

std::string toCp932(std::string_view utf8, std::string& out)
{
    size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        size_t start = i;
        while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) >= 0x80)
            ++i;
        std::string_view run = utf8.substr(start, i - start);
        std::string converted = base::utf8ToCp932(run);
        // The run holds no ASCII, so a "?" marks a character CP932 lacks.
        if (converted.find('?') == std::string::npos) {
            out += converted;
            continue;
        }
        for (size_t k = 0; k < run.size();) {
            uint32_t cp = 0;
            size_t n = utf8SequenceLength(run, k, &cp);
            if (n == 0)
                return "the text is not valid UTF-8";
            if (base::utf8ToCp932(run.substr(k, n)).find('?') != std::string::npos) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
                return "the character " + std::string(run.substr(k, n)) + " (" + buf +
                    ") has no CP932 form; write its bytes as \\xNN";
            }
            k += n;
        }
        return "the text does not convert to CP932";
    }
    return {};
}

size_t escapeAt(std::string_view body, size_t i, std::string& utf8, bool& rawByte, unsigned char& byte)
{
    rawByte = false;
    if (i + 1 >= body.size())
        return 0;
    switch (body[i + 1]) {
    case 'n': utf8 += '\n'; return 2;
    case 'r': utf8 += '\r'; return 2;
    case 't': utf8 += '\t'; return 2;
    case '"': utf8 += '"'; return 2;
    case '\\': utf8 += '\\'; return 2;
    case '{': utf8 += '{'; return 2;
    case '}': utf8 += '}'; return 2;
    case 'x': {
        if (i + 3 >= body.size())
            return 0;
        int hi = base::hexDigit(body[i + 2]), lo = base::hexDigit(body[i + 3]);
        if (hi < 0 || lo < 0)
            return 0;
        rawByte = true;
        byte = static_cast<unsigned char>(hi * 16 + lo);
        return 4;
    }
    default: return 0;
    }
}

} // namespace quoril::script
