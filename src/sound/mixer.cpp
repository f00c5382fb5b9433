// Summing the buffers and limiting to 16 bits.
#include "sound/mixer.h"

#include <cstring>

namespace quoril::sound {

namespace {

// Limited to 16 bits and rounded to the nearest (ties to even, as lrint in
// the default mode): adding 1.5 x 2^23 leaves the rounded integer in the
// low bits of the float. Without a library call the loop becomes vector code.
inline int16_t toSample(float v)
{
    v = v > -32768.0f ? v : -32768.0f;
    v = v < 32767.0f ? v : 32767.0f;
    float shifted = v + 12582912.0f;
    int32_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int16_t>(bits - 0x4B400000);
}

} // namespace

std::shared_ptr<MixBuffer> Mixer::createBuffer(uint32_t bytes, const WaveFormat& format)
{
    auto buffer = std::make_shared<MixBuffer>(bytes, format);
    m_buffers.push_back(buffer);
    return buffer;
}

void Mixer::renderAudio(int16_t* out, size_t frames)
{
    std::lock_guard lock(m_lock);
    m_mix.assign(frames * 2, 0.0f);
    for (auto& b : m_buffers)
        b->mixInto(m_mix.data(), frames);
    std::erase_if(m_buffers, [](const std::shared_ptr<MixBuffer>& b) { return b->finished(); });
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = toSample(m_mix[i]);
}

} // namespace quoril::sound
