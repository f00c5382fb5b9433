// Derivation and application of the picture key block.
#include "graphics/picture_key.h"

#include "base/byte_reader.h"
#include "base/name_hash.h"

namespace quoril::graphics {

// setKey expands one hash into 256 little-endian words; apply starts at the block's first byte on
// each call, so data handed over in pieces must be split at multiples of 1024.
void PictureKey::setKey(std::string_view key)
{
    if (key.empty())
        return;
    uint32_t c = base::nameHash(key);
    for (uint32_t k = 0; k < 256; ++k)
        base::storeUint32LE(m_block.data() + 4 * k, m_table[(c + k) & 0xFF] ^ c);
}

void PictureKey::apply(std::span<uint8_t> data) const
{
    for (size_t i = 0; i < data.size(); ++i)
        data[i] ^= m_block[i & 1023];
}

} // namespace quoril::graphics
