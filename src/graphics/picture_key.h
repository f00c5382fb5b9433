// The key block of scrambled pictures: 1024 bytes XORed over the stored
// data, derived from a key string that the scripts set and the key table
// that also unscrambles script objects.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quoril::graphics {

using KeyTable = std::array<uint32_t, 256>;

class PictureKey {
public:
    // The table of the game (its key file) or the runtime's built-in one.
    void setTable(const KeyTable& table) { m_table = table; }
    // Derives the block from the key string: with c the CRC-32 of its bytes,
    // word k is table[(c + k) mod 256] XOR c. An empty string changes
    // nothing; before any key is set the block is all zeros.
    void setKey(std::string_view key);
    // XORs the block, repeating every 1024 bytes, over the data (the same
    // call scrambles and descrambles).
    void apply(std::span<uint8_t> data) const;

private:
    KeyTable m_table {};
    std::array<uint8_t, 1024> m_block {};
};

} // namespace quoril::graphics
