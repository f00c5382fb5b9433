// Text-to-number conversion and buffer-sized cuts shared by both settings stores.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quoril::config {

// Converts like the C library's decimal conversion: optional leading white
// space (blank, tab, line feed, vertical tab, form feed, carriage return), an
// optional sign, then decimal digits up to the first other byte; 0 when there
// are no digits. Values beyond the int range are clamped to INT_MIN/INT_MAX
// instead of overflowing.
int decimalValue(std::string_view text);

// The text as a C buffer of `bufferSize` bytes would hold it: at most
// bufferSize - 1 bytes. A double-byte character is never split; a lead byte
// that would lose its trail byte is left out. A size of 0 means no limit.
std::string cutText(std::string_view text, size_t bufferSize);

} // namespace quoril::config
