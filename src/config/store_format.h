// The text format of the per-user store file: escaped name=value lines in UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::config {

// One stored value. Name and value are engine text (CP932 bytes).
struct StoreEntry {
    std::string name;
    std::string value;
    bool operator==(const StoreEntry&) const = default;
};

// Store names compare ignoring ASCII case, as the platform store that the
// scripts were written against does; this is the key they compare by.
std::string storeNameKey(std::string_view name);

// Reads the file's bytes. Never fails: lines without "=" and comment lines
// (starting with ';' or '#') are ignored, a UTF-8 byte-order mark is
// skipped, "\r\n" and "\n" both end a line, and a name given again replaces
// the earlier value. Invalid UTF-8 is taken byte for byte.
std::vector<StoreEntry> parseStoreText(std::span<const uint8_t> bytes);

// Writes entries in the given order, one "name=value" line each, after a
// comment line. Text is converted to UTF-8; backslash, control bytes, '='
// in names, a leading ';' or '#' in names, and bytes that do not convert to
// UTF-8 and back exactly are escaped (\\, \n, \r, \t, \=, \xHH), so
// parseStoreText gives back exactly the same bytes.
std::string formatStoreText(std::span<const StoreEntry> entries);

} // namespace quoril::config
