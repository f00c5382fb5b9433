// The software mixer: the looping buffers that play at once, summed into
// the device's 44100 Hz stereo 16-bit output.
#pragma once

#include "platform/audio_sink.h"
#include "sound/mix_buffer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quoril::sound {

// The device lock guards every buffer and the list of them. The stream
// thread holds it only to copy decoded bytes and to set buffers; file work
// never happens under it, so rendering never waits for a disk.
class Mixer final : public platform::AudioSource {
public:
    std::mutex& deviceLock() { return m_lock; }

    // Under the device lock: a new buffer joins the mix (stopped).
    std::shared_ptr<MixBuffer> createBuffer(uint32_t bytes, const WaveFormat& format);
    // Under the device lock: buffers still in the mix.
    size_t bufferCount() const { return m_buffers.size(); }

    // Takes the device lock.
    void renderAudio(int16_t* out, size_t frames) override;

private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<MixBuffer>> m_buffers;
    std::vector<float> m_mix;
};

} // namespace quoril::sound
