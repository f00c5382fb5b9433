// Escapes and CP932 conversion of text literals.
#include "script/text_encoding.h"

#include "base/cp932.h"
#include "base/hex_digit.h"
#include "script/source_text.h"

#include <cstdio>

namespace quoril::script {

// Prepares text literals for CP932: append() converts UTF-8 character by character through the
// m_known cache, and escapeAt() resolves one backslash escape per call. Named escapes are added to
// UTF-8 text, while \xNN is handed back as a separate byte because it has to stay unconverted.
// When append() fails, whatever it converted before the bad character remains in out.
std::string TextEncoder::append(std::string_view utf8, std::string& out)
{
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t n = utf8SequenceLength(utf8, i, &cp);
        if (n == 0)
            return "the text is not valid UTF-8";
        auto it = m_known.find(cp);
        if (it == m_known.end()) {
            // ASCII was copied above, so a lone "?" here cannot be a real question mark. The empty
            // entry stored for it caches the failure too.
            std::string bytes = base::utf8ToCp932(utf8.substr(i, n));
            // The converter writes "?" for a character CP932 lacks.
            it = m_known.emplace(cp, bytes == "?" ? std::string() : bytes).first;
        }
        if (it->second.empty()) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
            return "the character " + std::string(utf8.substr(i, n)) + " (" + buf +
                ") has no CP932 form; write its bytes as \\xNN";
        }
        out += it->second;
        i += n;
    }
    return {};
}

std::string toCp932(std::string_view utf8, std::string& out) { return TextEncoder().append(utf8, out); }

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
        // Both digits must lie inside the body, so a cut-off \x8 returns 0.
        if (i + 3 >= body.size())
            return 0;
        int hi = base::hexDigit(body[i + 2]), lo = base::hexDigit(body[i + 3]);
        if (hi < 0 || lo < 0)
            return 0;
        rawByte = true;
        // For \x8F this is 8 * 16 + 15 = 143.
        byte = static_cast<unsigned char>(hi * 16 + lo);
        return 4;
    }
    default: return 0;
    }
}

} // namespace quoril::script
