// The game's settings file ("quoril.env"): a read-only list of key/value pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::config {

// The parsed file. The rules follow the line reader the file format was made
// for (a C `fgets` loop over a 512-byte buffer on a text-mode stream):
// - "\r\n" counts as "\n". A line longer than 511 bytes is read in pieces of
//   511 bytes, and every piece is taken as a line of its own.
// - At most 400 lines are examined, skipped ones included.
// - A line that begins with "[EOF]" ends the file.
// - A line whose first byte is below 33 (blank, control, empty) or "/" is
//   skipped. A NUL byte ends the line's text, as it ends a C string.
// - Bytes of value 32 or less split the line into tokens. The first token is
//   the key; the next one is the value when it starts within the 100 bytes
//   after the key (at most 99 separator bytes between them). A line without
//   a value adds nothing; further tokens are ignored.
// - "|" in the value becomes a blank.
// - A key given twice keeps its first value. Keys compare byte for byte.
// Bytes are engine text (CP932); nothing is converted.
class SettingsFile {
public:
    struct Entry {
        std::string key;
        std::string value;
    };

    static constexpr size_t kLineBuffer = 512;
    static constexpr int kMaxLines = 400;
    static constexpr size_t kValueReach = 100;

    SettingsFile() = default;

    // Never fails: damaged bytes give fewer entries.
    static SettingsFile parse(std::span<const uint8_t> bytes);

    // The value of `key`, nullptr when the file does not set it.
    const std::string* find(std::string_view key) const;
    // Index of `key` in entries(), nullopt when the file does not set it.
    std::optional<size_t> indexOf(std::string_view key) const;

    // Entries in file order, each key once.
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    void addLine(std::string_view line);

    std::vector<Entry> m_entries;
};

} // namespace quoril::config
