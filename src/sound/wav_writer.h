// Building a PCM WAV file from 16-bit samples: the sound a run produced,
// and test sounds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quoril::sound {

// A RIFF WAVE file of 16-bit PCM with interleaved `samples`.
std::vector<uint8_t> encodeWav(std::span<const int16_t> samples, uint16_t channels, uint32_t rate);

} // namespace quoril::sound
