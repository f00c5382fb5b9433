// Text helpers of the string and text-file calls: trimming, line cleaning,
// comma fields and the C-style decimal conversion, all on CP932 bytes.
#pragma once

#include "base/decimal_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quoril::runtime {

// Removes leading and trailing bytes with codes <= 32 (blanks and control
// characters). Bytes of double-byte characters are never <= 32.
std::string_view trimBlanks(std::string_view text);

// A line as the text files use it: cut at the first ";" and at the first
// "//", then trimmed.
std::string_view cleanLine(std::string_view line);

// Removes one pair of enclosing double quotes, if there is one.
std::string_view stripQuotes(std::string_view text);

// The number of comma-separated fields: commas + 1.
int32_t fieldCount(std::string_view text);

// Field n (from 0), trimmed and with one pair of enclosing quotes removed;
// "" when the text has fewer fields or n is negative.
std::string_view fieldAt(std::string_view text, int32_t n);

// The C library's decimal conversion, clamped instead of overflowing.
using base::decimalValue;

} // namespace quoril::runtime
