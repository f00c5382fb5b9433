// Character-aware operations on CP932 byte strings: a double-byte character
// is one character for counts, searches, case changes and comparisons.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quoril::base {

// Byte length of the character starting at text[i] (1 or 2; 1 for a lead
// byte at the very end).
size_t charLength(std::string_view text, size_t i);

// Number of characters.
size_t charCount(std::string_view text);

// Byte offset of character number `index` (text.size() when past the end).
size_t byteOffsetOfChar(std::string_view text, size_t index);

// ASCII-only case changes; double-byte characters are copied unchanged (a
// trail byte in 'A'..'Z' is never changed).
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);

// Multibyte-aware comparison: negative, 0 or positive as a sorts before,
// equal to or after b. Double-byte characters compare as whole units by their
// byte values; the ignore-case form folds ASCII letters only.
int compareText(std::string_view a, std::string_view b);
int compareTextNoCase(std::string_view a, std::string_view b);
inline bool equalsNoCase(std::string_view a, std::string_view b) { return compareTextNoCase(a, b) == 0; }

// Character index of the first occurrence of `part` ignoring ASCII case, or
// -1. Matches start only on character boundaries.
long findTextNoCase(std::string_view text, std::string_view part);

// The longest prefix of whole characters that fits in `maxBytes` bytes: a
// cut never leaves half a double-byte character behind.
std::string_view prefixWithin(std::string_view text, size_t maxBytes);

// The file-name part of a path: everything after the last '\\', '/' or ':'
// (trail bytes of double-byte characters are never taken for separators).
std::string_view fileNamePart(std::string_view path);

// The file-name part without its last extension (from the last '.').
std::string_view baseNamePart(std::string_view path);

// The last extension of the file-name part including its '.', or "".
std::string_view extensionPart(std::string_view path);

} // namespace quoril::base
