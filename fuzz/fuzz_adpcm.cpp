// libFuzzer target: Microsoft ADPCM blocks. The first bytes choose the
// channels, the block size and the coefficient table; the rest are blocks.
#include "sound/adpcm_decoder.h"

#include <cstdlib>

using namespace quoril::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    WaveFormat f;
    f.tag = kFormatAdpcm;
    f.channels = static_cast<uint16_t>(1 + (data[0] & 1));
    f.blockAlign = static_cast<uint16_t>(data[1] | (data[2] << 8));
    uint8_t extraSize = data[3];
    size_t taken = 4 + std::min<size_t>(extraSize, size - 4);
    f.extra.assign(data + 4, data + taken);
    std::string why;
    auto params = adpcmParams(f, why);
    if (!params)
        return 0;
    std::vector<int16_t> out;
    std::span<const uint8_t> blocks(data + taken, size - taken);
    (void)decodeAdpcm(*params, blocks, out);
    size_t whole = blocks.size() / static_cast<size_t>(params->blockAlign);
    if (out.size() * 2 != adpcmOutputBytes(*params, whole))
        std::abort();
    return 0;
}
