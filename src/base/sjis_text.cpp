// Character-aware CP932 text operations.
#include "base/sjis_text.h"

#include "base/cp932.h"

namespace quoril::base {

// `i` must be below text.size() and on the first byte of a character, because a trail byte can
// itself lie in the lead range. The trail byte's value is not checked: whatever follows a lead
// byte belongs to it.
size_t charLength(std::string_view text, size_t i)
{
    if (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size())
        return 2;
    return 1;
}

size_t charCount(std::string_view text)
{
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += charLength(text, i))
        ++n;
    return n;
}

// Characters vary in length, so this walks from the start and its cost grows with `index`.
size_t byteOffsetOfChar(std::string_view text, size_t index)
{
    size_t i = 0;
    for (size_t c = 0; c < index && i < text.size(); ++c)
        i += charLength(text, i);
    return i;
}

namespace {

// `map` sees single bytes only. In 0x83 0x41 the trail byte equals 'A', yet the pair is stepped
// over as a whole.
template <typename Map>
std::string mapAscii(std::string_view text, Map map)
{
    std::string out(text);
    for (size_t i = 0; i < out.size();) {
        size_t n = charLength(out, i);
        if (n == 1)
            out[i] = map(out[i]);
        i += n;
    }
    return out;
}

// Plain range tests, so the result does not depend on the C locale.
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Reads one character as a comparable unit: single bytes as their value,
// double-byte characters as (lead << 8 | trail).
unsigned unitAt(std::string_view t, size_t& i, bool fold)
{
    size_t n = charLength(t, i);
    unsigned u;
    if (n == 2)
        u = (static_cast<unsigned char>(t[i]) << 8) | static_cast<unsigned char>(t[i + 1]);
    else
        u = static_cast<unsigned char>(fold ? lowerChar(t[i]) : t[i]);
    // Moves the caller's position past the character; the loop in compareUnits() relies on this to
    // advance.
    i += n;
    return u;
}

// The first differing unit decides. Double-byte units start at 0x8100, so they sort after every
// single byte. When one text is a prefix of the other, the shorter sorts first.
int compareUnits(std::string_view a, std::string_view b, bool fold)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned ua = unitAt(a, i, fold);
        unsigned ub = unitAt(b, j, fold);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool isSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

} // namespace

std::string toLowerAscii(std::string_view text) { return mapAscii(text, lowerChar); }
std::string toUpperAscii(std::string_view text) { return mapAscii(text, upperChar); }

int compareText(std::string_view a, std::string_view b) { return compareUnits(a, b, false); }
int compareTextNoCase(std::string_view a, std::string_view b) { return compareUnits(a, b, true); }

// `i` counts bytes and `index` characters: "B" in 0x83 0x5C 'a' 'b' is found at byte 3 but returns
// 2. An empty `part` matches at 0, even in an empty text.
long findTextNoCase(std::string_view text, std::string_view part)
{
    long index = 0;
    for (size_t i = 0; i <= text.size(); i += (i < text.size() ? charLength(text, i) : 1), ++index) {
        // Folding never changes a length, so a match needs exactly part.size() bytes; once fewer
        // remain, no later start can fit.
        if (text.size() - i < part.size())
            return -1;
        if (compareTextNoCase(text.substr(i, part.size()), part) == 0)
            return index;
        if (i == text.size())
            break;
    }
    return -1;
}

// Two double-byte characters with a limit of 3 give 2 bytes. The result is a view into `text`,
// valid only as long as its storage.
std::string_view prefixWithin(std::string_view text, size_t maxBytes)
{
    size_t keep = 0;
    while (keep < text.size() && keep + charLength(text, keep) <= maxBytes)
        keep += charLength(text, keep);
    return text.substr(0, keep);
}

std::string_view fileNamePart(std::string_view path)
{
    size_t start = 0;
    // Stepping by characters keeps the 0x5C in 0x83 0x5C from counting as a backslash. A path that
    // ends in a separator gives an empty name.
    for (size_t i = 0; i < path.size(); i += charLength(path, i)) {
        if (charLength(path, i) == 1 && isSeparator(path[i]))
            start = i + 1;
    }
    return path.substr(start);
}

std::string_view extensionPart(std::string_view path)
{
    // Cutting the folders off first keeps the dot in "v1.2/readme" from starting an extension.
    std::string_view name = fileNamePart(path);
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < name.size(); i += charLength(name, i)) {
        if (name[i] == '.')
            dot = i;
    }
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The extension is a suffix of the name, so the subtraction cannot wrap. "a.tar.gz" gives "a.tar",
// and ".cfg" gives an empty base name.
std::string_view baseNamePart(std::string_view path)
{
    std::string_view name = fileNamePart(path);
    return name.substr(0, name.size() - extensionPart(name).size());
}

} // namespace quoril::base
