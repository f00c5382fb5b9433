// The stored form of script values: 16-byte entries and the value block
// holding their strings and arrays, shared by saves and the system file.
#pragma once

#include "runtime/value.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quoril::persist {

inline constexpr size_t kEntrySize = 16;

// Appends values as entries and their objects to one value block. An object
// met again (by another entry or as an element) is written once; later
// references carry the offset of the first copy.
class ValueBlockWriter {
public:
    void add(const runtime::ScriptValue& value);

    const std::vector<uint8_t>& entries() const { return m_entries; }
    const std::vector<uint8_t>& block() const { return m_block; }

private:
    uint32_t writeString(const runtime::ScriptString* s);
    uint32_t writeArray(const runtime::ScriptArray* a);

    std::vector<uint8_t> m_entries;
    std::vector<uint8_t> m_block;
    std::unordered_map<const void*, uint32_t> m_written;
};

// Rebuilds `count` entries against `block`. Every offset, length and
// dimension is checked against the bytes present before anything is
// allocated for it; on the first fault every value built so far is released
// and false is returned with `error` saying what was wrong. Objects are
// rebuilt once per offset and shared like they were when written. `cls` is
// the storage class every value gets.
bool readValues(std::span<const uint8_t> entries, uint32_t count, std::span<const uint8_t> block, uint8_t cls,
    std::vector<runtime::ScriptValue>& out, std::string& error);

// One section of entries for readValueSections: its entries, how many, the
// storage class its values get, and where they go.
struct ValueSection {
    std::span<const uint8_t> entries;
    uint32_t count = 0;
    uint8_t cls = 0;
    std::vector<runtime::ScriptValue>* out = nullptr;
};

// readValues for several sections against one block (a save's globals,
// thread-globals and stack): objects shared across sections are shared
// again. On a fault every section's values are released.
bool readValueSections(std::span<const ValueSection> sections, std::span<const uint8_t> block, std::string& error);

// Releases the values' references and empties the list.
void releaseValues(std::vector<runtime::ScriptValue>& values);

} // namespace quoril::persist
