// Trimming, line cleaning and comma fields.
#include "runtime/text_fields.h"

#include <algorithm>
#include <limits>

namespace quoril::runtime {

namespace {

// Without the cast, bytes above 127 would be negative where char is signed and count as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // For an all-blank text begin has already reached end, so this loop does not run and the
    // result is empty.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string_view cleanLine(std::string_view line)
{
    // ';' and '/' are never trail bytes of a double-byte character, so a
    // byte search finds only real ones.
    line = line.substr(0, line.find(';'));
    line = line.substr(0, line.find("//"));
    return trimBlanks(line);
}

std::string_view stripQuotes(std::string_view text)
{
    // The size test stops a lone quote from serving as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

int32_t fieldCount(std::string_view text)
{
    int32_t n = 1;
    // Quotes do not protect a comma: "a,b" in quotes still counts as 2 fields.
    for (char c : text)
        n += c == ',';
    return n;
}

std::string_view fieldAt(std::string_view text, int32_t n)
{
    if (n < 0)
        return {};
    size_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            return {};
        // For "a,,b" and n = 2 start goes 0, 2, 3, which leaves "b".
        start = comma + 1;
    }
    size_t end = text.find(',', start);
    std::string_view field = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Trimming comes first so that quotes with blanks around them are found; blanks inside the
    // quotes stay.
    return stripQuotes(trimBlanks(field));
}


} // namespace quoril::runtime
