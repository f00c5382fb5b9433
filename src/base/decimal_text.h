// Decimal conversion of texts as the C library does it, without overflow.
#pragma once

#include <string_view>

namespace quoril::base {

// Converts like the C library's decimal conversion: optional leading white
// space (blank, tab, line feed, vertical tab, form feed, carriage return), an
// optional sign, then decimal digits up to the first other byte; 0 when there
// are no digits. Values beyond the int range are clamped to INT_MIN/INT_MAX
// instead of overflowing.
int decimalValue(std::string_view text);

} // namespace quoril::base
