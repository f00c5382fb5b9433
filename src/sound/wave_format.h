// The format block of a sound file and of a mixer buffer, as a WAV "fmt "
// chunk describes it.
#pragma once

#include <cstdint>
#include <vector>

namespace quoril::sound {

inline constexpr uint16_t kFormatPcm = 1;
inline constexpr uint16_t kFormatAdpcm = 2; // Microsoft ADPCM

struct WaveFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;           // frames per second
    uint32_t bytesPerSecond = 0; // average
    uint16_t blockAlign = 0;     // bytes per frame (PCM) or per block (ADPCM)
    uint16_t bits = 0;           // bits per sample
    std::vector<uint8_t> extra;  // bytes after the cbSize field

    // PCM of the given shape, with the derived block and byte rate.
    static WaveFormat pcm(uint16_t channels, uint32_t rate, uint16_t bits)
    {
        WaveFormat f;
        f.tag = kFormatPcm;
        f.channels = channels;
        f.rate = rate;
        f.bits = bits;
        f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
        f.bytesPerSecond = rate * f.blockAlign;
        return f;
    }
    bool samePcmShape(const WaveFormat& o) const
    {
        return channels == o.channels && rate == o.rate && bits == o.bits;
    }
};

} // namespace quoril::sound
