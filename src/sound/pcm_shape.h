// Small transformations of 16-bit and 8-bit PCM steps: silence, a change of
// channels or sample size, and the time compression of fast voices.
#pragma once

#include "sound/wave_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quoril::sound {

// `bytes` bytes of silence in the format (0x80 for 8-bit samples).
void appendSilence(std::vector<uint8_t>& out, const WaveFormat& format, size_t bytes);

// Converts PCM from one channel count and sample size to another (1 or 2
// channels, 8 or 16 bits); the rate is left as it is.
std::vector<uint8_t> convertPcm(const std::vector<uint8_t>& in, const WaveFormat& from, const WaveFormat& to);

// Speech at about double speed without a change of pitch (mono 16-bit):
// segments ending at a falling zero crossing are dropped and kept in turn.
std::vector<uint8_t> compressVoice(const std::vector<uint8_t>& in);

} // namespace quoril::sound
