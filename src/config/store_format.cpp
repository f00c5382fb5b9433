// Escaping, writing and tolerant reading of the per-user store file.
#include "config/store_format.h"

#include "base/cp932.h"
#include "base/hex_digit.h"
#include "base/sjis_text.h"

#include <algorithm>
#include <unordered_map>

namespace quoril::config {

namespace {

// Turns store entries into escaped UTF-8 lines and back, while names and values stay CP932 in
// memory. Writing goes through encode, which converts the text as a whole and falls back to single
// characters when that loses something. Reading splits a line at its first unescaped '=' and hands
// both halves to decode. The two directions must stay in step: decode has to know each escape the
// writer produces. The header starts with ';', so the reader skips it.
constexpr std::string_view kHeader = "; Quoril user settings: one name=value per line, UTF-8 (see docs/settings.md)\n";
constexpr char kHex[] = "0123456789ABCDEF";

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string toUtf8(std::string_view cp932) { return isAscii(cp932) ? std::string(cp932) : base::cp932ToUtf8(cp932); }
std::string toCp932(std::string_view utf8) { return isAscii(utf8) ? std::string(utf8) : base::utf8ToCp932(utf8); }

void appendHexByte(std::string& out, unsigned char c)
{
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Appends one byte below 0x80, escaped where the format needs it.
void appendAscii(std::string& out, char c, bool inName)
{
    switch (c) {
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '=':
        out += inName ? "\\=" : "=";
        return;
    default:
        break;
    }
    unsigned char u = static_cast<unsigned char>(c);
    // An empty output marks the first character of a name. There '#' is written as \x23, because a
    // line that starts with a bare '#' would be read back as a comment.
    if (u < 0x20 || u == 0x7F || (inName && out.empty() && (c == ';' || c == '#')))
        appendHexByte(out, u);
    else
        out += c;
}

std::string encode(std::string_view cp932, bool inName)
{
    std::string out;
    std::string whole = toUtf8(cp932);
    // Compares the way back with the input, so the whole conversion is used only when it loses
    // nothing.
    if (toCp932(whole) == cp932) {
        // Multibyte UTF-8 bytes are all >= 0x80, so only ASCII needs escapes.
        for (char c : whole) {
            if (static_cast<unsigned char>(c) < 0x80)
                appendAscii(out, c, inName);
            else
                out += c;
        }
        return out;
    }
    // Some bytes do not survive the conversion: keep those as \xHH.
    for (size_t i = 0; i < cp932.size();) {
        size_t n = base::charLength(cp932, i);
        std::string_view ch = cp932.substr(i, n);
        i += n;
        if (n == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
            appendAscii(out, ch[0], inName);
            continue;
        }
        std::string utf8 = base::cp932ToUtf8(ch);
        if (base::utf8ToCp932(utf8) == ch) {
            out += utf8;
        } else {
            // The whole character is escaped, so decode restores its bytes without any conversion.
            for (char c : ch)
                appendHexByte(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string decode(std::string_view text)
{
    std::string out;
    std::string run; // UTF-8 not yet converted
    auto flush = [&] {
        out += toCp932(run);
        run.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            run += c;
            continue;
        }
        char e = text[i + 1];
        char plain = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '\\' || e == '=' ? e : 0;
        if (plain) {
            // The pending run goes out first, or the escaped character would land ahead of the
            // text before it.
            flush();
            out += plain;
            ++i;
        } else if (e == 'x' && i + 3 < text.size() && base::hexDigit(text[i + 2]) >= 0 && base::hexDigit(text[i + 3]) >= 0) {
            // The byte written as \xHH is already CP932, so it goes straight to the output and
            // must not join the run that toCp932 converts. For \x81 it is 8 * 16 + 1 = 0x81.
            flush();
            out += static_cast<char>(base::hexDigit(text[i + 2]) * 16 + base::hexDigit(text[i + 3]));
            i += 3;
        } else {
            run += c; // an unknown escape stays as written
        }
    }
    flush();
    return out;
}

// Index of the first '=' that is not escaped, npos when there is none.
size_t findSeparator(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        // The character after a backslash is stepped over, so a\=b=c splits at the second '=',
        // index 4.
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string storeNameKey(std::string_view name) { return base::toLowerAscii(name); }

std::vector<StoreEntry> parseStoreText(std::span<const uint8_t> bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<StoreEntry> entries;
    std::unordered_map<std::string, size_t> index;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        size_t eq = findSeparator(line);
        if (eq == std::string_view::npos)
            continue;
        StoreEntry entry {decode(line.substr(0, eq)), decode(line.substr(eq + 1))};
        // A repeated name keeps the position of its first line but takes the spelling and value of
        // the last: A=1, B=2, a=3 gives a=3, B=2.
        auto [it, added] = index.emplace(storeNameKey(entry.name), entries.size());
        if (added)
            entries.push_back(std::move(entry));
        else
            entries[it->second] = std::move(entry);
    }
    return entries;
}

std::string formatStoreText(std::span<const StoreEntry> entries)
{
    std::string out(kHeader);
    for (const auto& entry : entries) {
        out += encode(entry.name, true);
        out += '=';
        // '=' can stay bare in a value, since the reader splits only at the first unescaped one.
        out += encode(entry.value, false);
        out += '\n';
    }
    return out;
}

} // namespace quoril::config
