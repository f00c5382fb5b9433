// Decimal conversion without overflow.
#include "base/decimal_text.h"

#include <climits>

namespace quoril::base {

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
    // The accumulator stops growing past INT_MAX + 1, which still tells
    // INT_MIN from an overflow; the clamp below decides.
    long long value = 0;
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return value >= kLimit ? INT_MIN : static_cast<int>(-value);
    return value >= kLimit ? INT_MAX : static_cast<int>(value);
}

} // namespace quoril::base
