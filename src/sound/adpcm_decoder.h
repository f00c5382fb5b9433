// Microsoft ADPCM (format tag 2): parameters from the format block, and the
// decoding of whole blocks to 16-bit PCM.
#pragma once

#include "sound/wave_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quoril::sound {

struct AdpcmParams {
    int channels = 0;
    int blockAlign = 0;
    int samplesPerBlock = 0; // per channel, the two header samples included
    std::vector<int16_t> coefficients; // pairs: coef1, coef2
};

// Reads the extra bytes of a format block (samples per block, coefficient
// table) and checks them against the block size; nullopt with a reason.
std::optional<AdpcmParams> adpcmParams(const WaveFormat& format, std::string& error);

// Bytes of 16-bit PCM that `blocks` whole blocks decode to.
inline size_t adpcmOutputBytes(const AdpcmParams& p, size_t blocks)
{
    return blocks * static_cast<size_t>(p.samplesPerBlock) * static_cast<size_t>(p.channels) * 2;
}

// Decodes every whole block of `in` and appends the samples (interleaved)
// to `out`; trailing bytes short of a block are ignored. A damaged block
// (a predictor outside the table) decodes as silence of its full length.
// Returns false when any block was damaged.
bool decodeAdpcm(const AdpcmParams& params, std::span<const uint8_t> in, std::vector<int16_t>& out);
// The same into `out`, which holds adpcmOutputBytes() / 2 samples for the
// whole blocks of `in` (blocks that do not fit are not decoded).
bool decodeAdpcmInto(const AdpcmParams& params, std::span<const uint8_t> in, std::span<int16_t> out);

} // namespace quoril::sound
