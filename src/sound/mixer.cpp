// Summing the buffers and limiting to 16 bits.
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace quoril::sound {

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
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(m_mix[i], -32768.0f, 32767.0f)));
}

} // namespace quoril::sound
