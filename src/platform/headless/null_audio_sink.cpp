// The headless audio device: frames are due at the device rate since open.
#include "platform/headless/null_audio_sink.h"

#include <algorithm>

namespace quoril::platform {

namespace {
constexpr uint64_t kBlockFrames = 441; // 10 ms per call of the source
} // namespace

bool NullAudioSink::open(AudioSource& source, uint32_t nowMs)
{
    if (!m_available)
        return false;
    m_source = &source;
    m_openMs = nowMs;
    m_frames = 0;
    return true;
}

void NullAudioSink::pump(uint32_t nowMs)
{
    if (!m_source)
        return;
    // Unsigned difference: the millisecond clock may wrap.
    uint64_t due = static_cast<uint64_t>(static_cast<uint32_t>(nowMs - m_openMs)) * kAudioRate / 1000;
    while (m_frames < due) {
        uint64_t n = std::min(kBlockFrames, due - m_frames);
        m_block.resize(n * kAudioChannels);
        m_source->renderAudio(m_block.data(), n);
        if (m_capture)
            m_captured.insert(m_captured.end(), m_block.begin(), m_block.end());
        m_frames += n;
    }
}

} // namespace quoril::platform
