// The stored form of script values: 16-byte entries and the value block
// holding their strings and arrays, shared by saves and the system file.
#pragma once

#include "runtime/value.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quoril::persist {

inline constexpr size_t kEntrySize = 16;

// Lays out values as entries and their objects in one value block, then
// writes both into memory the caller sized by entriesSize and blockSize (a
// file's buffer, so nothing is appended byte by byte or copied twice). An
// object met again (by another entry or as an element) is written once;
// later references carry the offset of the first copy.
class ValueBlockWriter {
public:
    // Lays out the entries of `values` after those added before, and their
    // objects not laid out yet. The values and their objects must stay as
    // they are until write.
    void add(std::span<const runtime::ScriptValue> values);

    size_t entriesSize() const { return m_entryCount * kEntrySize; }
    size_t blockSize() const { return m_blockSize; }
    // Writes every byte of the entries (entriesSize bytes) and of the block
    // (blockSize bytes).
    void write(std::span<uint8_t> entries, std::span<uint8_t> block) const;

private:
    struct Placed {
        const void* object; // null for the string of a value with none
        uint32_t offset;
        bool array;
    };
    struct Slot {
        const void* object;
        uint32_t offset;
    };
    uint32_t placeString(const runtime::ScriptString* s);
    uint32_t placeArray(const runtime::ScriptArray* a);
    // The slot of `object` (not null): its own, or the empty one it takes.
    Slot& slotOf(const void* object);
    void rehash(size_t slots);
    uint32_t place(const void* object, bool array, size_t bytes, bool& fresh);

    std::vector<std::span<const runtime::ScriptValue>> m_sections;
    size_t m_entryCount = 0;
    size_t m_blockSize = 0;
    std::vector<Placed> m_placed;           // in block order
    std::vector<uint32_t> m_entryOffsets;   // of each entry holding an object, in entry order
    std::vector<uint32_t> m_elementOffsets; // of each string array's elements, in block order
    std::vector<Slot> m_slots;              // placed objects by address, open addressing
    size_t m_used = 0;
    uint32_t m_nullString = UINT32_MAX; // the offset of the string written for a value with none
};

// Rebuilds `count` entries against `block`. Every offset, length and
// dimension is checked against the bytes present before anything is
// allocated for it; on the first fault every value built so far is released
// and false is returned with `error` saying what was wrong. Objects are
// rebuilt once per offset and shared like they were when written, made
// side by side in the chunks of one runtime::ObjectPool. `cls` is the
// storage class every value gets.
bool readValues(std::span<const uint8_t> entries, uint32_t count, std::span<const uint8_t> block, uint8_t cls,
    std::vector<runtime::ScriptValue>& out, std::string& error);

// One section of entries for readValueSections: its entries, how many, the
// storage class its values get, and room for `count` records where they
// are written in place.
struct ValueSection {
    std::span<const uint8_t> entries;
    uint32_t count = 0;
    uint8_t cls = 0;
    runtime::ScriptValue* out = nullptr;
};

// readValues for several sections against one block (a save's globals,
// thread-globals and stack): objects shared across sections are shared
// again. The caller makes the room only after checking each count against
// the bytes present (the entries' size is checked again here). On success
// every section's records are written; on a fault those written are
// released again and none holds a reference.
bool readValueSections(std::span<const ValueSection> sections, std::span<const uint8_t> block, std::string& error);

// Releases the values' references and empties the list.
void releaseValues(std::vector<runtime::ScriptValue>& values);

} // namespace quoril::persist
