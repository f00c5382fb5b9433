// The message history: every laid-out message and console command of the
// run, packed into a fixed 40000-byte buffer that a save stores byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quoril::text {

// Entries are packed against the end of the buffer, oldest first. A text
// entry is the text, a 0 and its u16 size (n + 3); a command entry starts
// with a backslash (n + 4). The size of the entry that ends at p is the u16
// at p - 2, so the buffer is walked backwards from the end; the oldest bytes
// fall off the front as new entries arrive. Positions are the offsets of an
// entry's first byte; kSize stands for the place after the newest entry.
class MessageHistory {
public:
    static constexpr int kSize = 40000;
    // A message is held in at most 1024 bytes with its terminator; longer
    // texts are cut to that on a character boundary.
    static constexpr size_t kMaxEntryText = 1023;

    struct Entry {
        int position = 0;
        int size = 0;
        bool command = false;
        std::string_view text; // without the marker and the terminator
    };

    MessageHistory() { m_bytes.fill(0); }

    void appendText(std::string_view text) { append(text, false); }
    void appendCommand(std::string_view command) { append(command, true); }
    void clear() { m_bytes.fill(0); }

    // The entry whose first byte is at `position`, nullopt when the bytes
    // there do not form a whole entry (a position from a damaged save or a
    // script's guess never reads outside the buffer).
    std::optional<Entry> entryAt(int position) const;
    // The entry that ends at `end`, nullopt at the oldest entry.
    std::optional<Entry> entryBefore(int end) const;

    // A "w" entry, or in fine mode an "n" right after a "p" or an "n"
    // (positions 4 and lower excepted).
    bool isPageStart(int position, bool fine) const;

    // The page start before p; p = -1 is the end in coarse mode, -2 the end
    // in fine mode. Returns p unchanged when there is none.
    int previousPageStart(int p, bool fine) const;
    // The page start after p (-1: the end); p when there is none.
    int nextPageStart(int p, bool fine) const;
    // Pages from the end back to the oldest page start; at least 1.
    int countPages(bool fine) const;
    // The page start `n` pages back from the end (fine); the oldest one
    // reached when there are fewer.
    int pageStartBack(int n) const;

    // Drops the newest page and the page before it down to that page's "w"
    // entry, which becomes the newest entry (coarse page starts).
    void cutToPreviousPage();

    std::span<const uint8_t> bytes() const { return m_bytes; }
    // Restores the buffer from a save; a wrong size clears it instead.
    void restore(std::span<const uint8_t> bytes);

private:
    void append(std::string_view text, bool command);
    bool isCommand(int position, std::string_view name) const;

    std::array<uint8_t, kSize> m_bytes;
};

} // namespace quoril::text
