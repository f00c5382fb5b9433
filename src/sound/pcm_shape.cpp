// Silence, PCM shape conversion and fast-voice compression.
#include "sound/pcm_shape.h"

#include <cstring>

namespace quoril::sound {

// Fills, reshapes and shortens PCM held in byte vectors. convertPcm takes each sample through a
// signed 16-bit value, and compressVoice leaves out stretches of speech without resampling the
// rest. The functions share no state and need no order of calls.
void appendSilence(std::vector<uint8_t>& out, const WaveFormat& format, size_t bytes)
{
    out.insert(out.end(), bytes, format.bits == 8 ? 0x80 : 0);
}

std::vector<uint8_t> convertPcm(const std::vector<uint8_t>& in, const WaveFormat& from, const WaveFormat& to)
{
    if (from.channels == to.channels && from.bits == to.bits)
        return in;
    const size_t inFrame = static_cast<size_t>(from.channels) * (from.bits / 8);
    // An incomplete frame at the end is left out, and a format without channels or bits gives no
    // frames and so an empty result.
    const size_t frames = inFrame ? in.size() / inFrame : 0;
    auto read = [&](size_t frame, int channel) -> int32_t {
        // The modulo lets a mono source feed both output channels: 1 % 1 is 0.
        size_t at = frame * inFrame + static_cast<size_t>(channel % from.channels) * (from.bits / 8);
        if (from.bits == 8)
            return (static_cast<int32_t>(in[at]) - 128) * 256;
        return static_cast<int16_t>(in[at] | (in[at + 1] << 8));
    };
    std::vector<uint8_t> out;
    out.reserve(frames * to.channels * (to.bits / 8));
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < to.channels; ++c) {
            // Two channels into one: their mean.
            int32_t v = (to.channels == 1 && from.channels == 2) ? (read(f, 0) + read(f, 1)) / 2 : read(f, c);
            if (to.bits == 8) {
                // 8-bit samples are centred on 128: 0xFF is read as 127 * 256 = 32512 and comes
                // back here as 127 + 128 = 255.
                out.push_back(static_cast<uint8_t>((v >> 8) + 128));
            } else {
                out.push_back(static_cast<uint8_t>(v & 0xFF));
                out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            }
        }
    }
    return out;
}

std::vector<uint8_t> compressVoice(const std::vector<uint8_t>& in)
{
    const size_t count = in.size() / 2;
    std::vector<int16_t> s(count);
    std::memcpy(s.data(), in.data(), count * 2);
    std::vector<uint8_t> out;
    out.reserve(in.size() / 2 + 1024);
    size_t pos = 0;
    bool drop = true;
    // Stops when less than 1024 bytes remain; those are kept.
    while ((count - pos) * 2 >= 1024) {
        // The segment ends at the falling zero crossing with the largest
        // drop among its samples 256..510, or after 256 samples.
        size_t end = pos + 256;
        int best = -1;
        for (size_t i = pos + 256; i <= pos + 510 && i + 1 < count; ++i) {
            if (s[i] >= 0 && s[i + 1] < 0 && s[i] - s[i + 1] > best) {
                best = s[i] - s[i + 1];
                // The cut falls between the two samples: for 300 then -200 the drop is 500 and the
                // next segment begins at the -200. A segment has at most 511 samples while at
                // least 512 remain, so pos never passes count.
                end = i + 1;
            }
        }
        if (!drop)
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(pos * 2),
                in.begin() + static_cast<std::ptrdiff_t>(end * 2));
        drop = !drop;
        pos = end;
    }
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(pos * 2), in.begin() + static_cast<std::ptrdiff_t>(count * 2));
    return out;
}

} // namespace quoril::sound
