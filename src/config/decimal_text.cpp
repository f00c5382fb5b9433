// Decimal conversion without overflow and character-safe buffer cuts.
#include "config/decimal_text.h"

#include "base/sjis_text.h"

#include <climits>

namespace quoril::config {

namespace {

bool isCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

int decimalValue(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isCSpace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so INT_MIN fits exactly.
    long long value = 0;
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            value = kLimit; // keeps the accumulator bounded; the clamp below decides
    }
    if (negative)
        return value >= kLimit ? INT_MIN : static_cast<int>(-value);
    return value >= kLimit ? INT_MAX : static_cast<int>(value);
}

std::string cutText(std::string_view text, size_t bufferSize)
{
    if (bufferSize == 0 || text.size() < bufferSize)
        return std::string(text);
    size_t limit = bufferSize - 1;
    size_t end = 0;
    while (end < text.size()) {
        size_t next = end + base::charLength(text, end);
        if (next > limit)
            break;
        end = next;
    }
    return std::string(text.substr(0, end));
}

} // namespace quoril::config
