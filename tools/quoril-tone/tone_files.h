// Test and sample sounds made by our own code: sine tones as 16-bit PCM,
// and their WAV (PCM or Microsoft ADPCM) and Ogg Vorbis files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quoril::tools {

struct ToneSpec {
    double hz = 1000;
    double amplitude = 0.5; // of full scale
    double seconds = 1;
    uint32_t rate = 44100;
    uint16_t channels = 2;
};

// Interleaved samples of a sine tone (the same on every channel).
std::vector<int16_t> sineTone(const ToneSpec& tone);

// A PCM WAV file; with `oddChunk` a one-byte "junk" chunk and its pad byte
// come before the data.
std::vector<uint8_t> pcmWav(std::span<const int16_t> samples, uint16_t channels, uint32_t rate, bool oddChunk = false);

// A Microsoft ADPCM WAV file with blocks of `blockAlign` bytes.
std::vector<uint8_t> adpcmWav(std::span<const int16_t> samples, uint16_t channels, uint32_t rate, uint16_t blockAlign = 1024);

// An Ogg Vorbis file at the given quality (-0.1 .. 1.0); empty on failure.
std::vector<uint8_t> oggVorbis(std::span<const int16_t> samples, uint16_t channels, uint32_t rate, float quality = 0.4f);

} // namespace quoril::tools
