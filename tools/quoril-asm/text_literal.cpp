// Quoted text literals: escapes, UTF-8 validation and CP932 conversion.
#include "text_literal.h"

#include "base/cp932.h"
#include "base/hex_digit.h"
#include "base/utf8_sequence.h"

#include <cstdint>
#include <cstdio>

namespace quoril::tools {

namespace {

std::string codePointName(uint32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// Converts a run of non-ASCII UTF-8 text. ASCII never goes through the
// converter, so it stays byte for byte in both directions.
bool convertRun(std::string_view run, std::string& out, std::string& error)
{
    std::string converted = base::utf8ToCp932(run);
    // The converter writes "?" for a character CP932 lacks; the run holds no
    // ASCII, so any "?" is such a character. Name the first one.
    if (converted.find('?') == std::string::npos) {
        out += converted;
        return true;
    }
    for (size_t i = 0; i < run.size();) {
        uint32_t cp = 0;
        size_t n = base::utf8Sequence(run, i, cp);
        if (base::utf8ToCp932(run.substr(i, n)).find('?') != std::string::npos) {
            error = "character " + codePointName(cp) + " has no CP932 form; write its bytes as \\xNN";
            return false;
        }
        i += n;
    }
    error = "text does not convert to CP932";
    return false;
}

void appendAsciiEscaped(std::string& out, unsigned char c)
{
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    if (c < 0x20 || c >= 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    } else {
        out += static_cast<char>(c);
    }
}

// True when `utf8` is fit to print: no ASCII (which the assembler would not
// convert) and no C1 control characters.
bool printableNonAscii(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        size_t n = base::utf8Sequence(utf8, i, cp);
        if (n == 0 || cp < 0xA0 || cp == 0xFFFD)
            return false;
        i += n;
    }
    return true;
}

// Appends the UTF-8 form of CP932 characters when it converts back to the
// same bytes and prints cleanly.
bool appendConverted(std::string& out, std::string_view cp932)
{
    std::string utf8 = base::cp932ToUtf8(cp932);
    if (!printableNonAscii(utf8) || base::utf8ToCp932(utf8) != cp932)
        return false;
    out += utf8;
    return true;
}

} // namespace

bool convertToCp932(std::string_view utf8, std::string& cp932, std::string& error)
{
    size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            cp932 += utf8[i++];
            continue;
        }
        size_t start = i;
        while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) >= 0x80) {
            uint32_t cp = 0;
            size_t n = base::utf8Sequence(utf8, i, cp);
            if (n == 0) {
                error = "text is not valid UTF-8; write raw bytes as \\xNN";
                return false;
            }
            i += n;
        }
        if (!convertRun(utf8.substr(start, i - start), cp932, error))
            return false;
    }
    return true;
}

bool decodeTextLiteral(std::string_view body, std::string& cp932, std::string& error)
{
    cp932.clear();
    size_t runStart = 0;
    size_t i = 0;
    auto flush = [&](size_t end) {
        if (end > runStart && !convertRun(body.substr(runStart, end - runStart), cp932, error))
            return false;
        return true;
    };
    while (i < body.size()) {
        unsigned char c = static_cast<unsigned char>(body[i]);
        if (c < 0x80) {
            if (!flush(i))
                return false;
            if (c != '\\') {
                cp932 += static_cast<char>(c);
                runStart = ++i;
                continue;
            }
            if (i + 1 >= body.size()) {
                error = "text ends inside an escape";
                return false;
            }
            char e = body[i + 1];
            i += 2;
            switch (e) {
            case 'n': cp932 += '\n'; break;
            case 'r': cp932 += '\r'; break;
            case 't': cp932 += '\t'; break;
            case '"': cp932 += '"'; break;
            case '\\': cp932 += '\\'; break;
            case 'x': {
                int hi = i < body.size() ? base::hexDigit(body[i]) : -1;
                int lo = i + 1 < body.size() ? base::hexDigit(body[i + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    error = "\\x needs two hex digits";
                    return false;
                }
                cp932 += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + e + " (use \\n \\r \\t \\\" \\\\ or \\xNN)";
                return false;
            }
            runStart = i;
            continue;
        }
        uint32_t cp = 0;
        size_t n = base::utf8Sequence(body, i, cp);
        if (n == 0) {
            error = "text is not valid UTF-8; write raw bytes as \\xNN";
            return false;
        }
        i += n;
    }
    return flush(body.size());
}

std::string encodeTextLiteral(std::string_view cp932)
{
    std::string out = "\"";
    size_t i = 0;
    while (i < cp932.size()) {
        unsigned char c = static_cast<unsigned char>(cp932[i]);
        if (c < 0x80) {
            appendAsciiEscaped(out, c);
            ++i;
            continue;
        }
        // A run of CP932 characters that are not plain ASCII (a trail byte
        // may be an ASCII value, so it stays with its lead byte).
        size_t j = i;
        while (j < cp932.size() && static_cast<unsigned char>(cp932[j]) >= 0x80)
            j += (base::isLeadByte(static_cast<unsigned char>(cp932[j])) && j + 1 < cp932.size()) ? 2 : 1;
        std::string_view run = cp932.substr(i, j - i);
        if (!appendConverted(out, run)) {
            // Damaged somewhere: show what converts, escape the rest.
            for (size_t k = 0; k < run.size();) {
                size_t n = (base::isLeadByte(static_cast<unsigned char>(run[k])) && k + 1 < run.size()) ? 2 : 1;
                if (!appendConverted(out, run.substr(k, n)))
                    for (unsigned char b : run.substr(k, n))
                        appendAsciiEscaped(out, b);
                k += n;
            }
        }
        i = j;
    }
    out += '"';
    return out;
}

} // namespace quoril::tools
