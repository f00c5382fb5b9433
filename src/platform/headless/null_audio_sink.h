// The headless audio device: consumes the mixer's samples on the clock, and
// keeps them when asked, so a run's sound can be written out and measured.
#pragma once

#include "platform/audio_sink.h"

#include <vector>

namespace quoril::platform {

class NullAudioSink final : public AudioSink {
public:
    // `available` false stands for a machine without a sound card: open fails.
    explicit NullAudioSink(bool available = true) : m_available(available) {}

    bool open(AudioSource& source, uint32_t nowMs) override;
    void close() override { m_source = nullptr; }
    bool pullsOnItsOwn() const override { return false; }
    void pump(uint32_t nowMs) override;

    // Keeps every pulled sample (interleaved stereo) from now on.
    void setCapture(bool on) { m_capture = on; }
    const std::vector<int16_t>& captured() const { return m_captured; }
    // Stereo frames pulled since open.
    uint64_t framesPulled() const { return m_frames; }
    bool isOpen() const { return m_source != nullptr; }

private:
    bool m_available;
    bool m_capture = false;
    AudioSource* m_source = nullptr;
    uint32_t m_openMs = 0;
    uint64_t m_frames = 0;
    std::vector<int16_t> m_captured;
    std::vector<int16_t> m_block;
};

} // namespace quoril::platform
