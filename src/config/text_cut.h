// Buffer-sized cuts of engine text, shared by both settings stores.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quoril::config {

// The text as a C buffer of `bufferSize` bytes would hold it: at most
// bufferSize - 1 bytes. A double-byte character is never split; a lead byte
// that would lose its trail byte is left out. A size of 0 means no limit.
std::string cutText(std::string_view text, size_t bufferSize);

} // namespace quoril::config
