// The seen-name table: up to 10000 names a game marked as seen, kept as the
// CRC-32 of the name cut at its first '.' and lower-cased.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quoril::persist {

class SeenNames {
public:
    static constexpr size_t kSlots = 10000;

    // The key of a name: double-byte characters stay as they are.
    static uint32_t key(std::string_view name);

    // Adds the name; false when the table is full of other names.
    bool add(std::string_view name);
    bool contains(std::string_view name) const;

    // The table as stored: slots filled from 0, the first 0 ends it.
    const std::array<uint32_t, kSlots>& slots() const { return m_slots; }
    void assign(std::span<const uint32_t, kSlots> slots);
    void clear() { m_slots.fill(0); }

private:
    std::array<uint32_t, kSlots> m_slots {};
};

} // namespace quoril::persist
