// The audio device on a sound card: one SDL audio device at 44100 Hz,
// stereo, 16-bit, whose callback pulls the mixer.
#pragma once

#include "platform/audio_sink.h"

#include <cstdint>
#include <string>

namespace quoril::platform {

class SdlAudioSink final : public AudioSink {
public:
    SdlAudioSink() = default;
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    // Fails without a sound card, and with SDL's dummy driver, which plays
    // nothing: the game then runs silently.
    bool open(AudioSource& source, uint32_t nowMs) override;
    void close() override;
    bool pullsOnItsOwn() const override { return true; }

    // Why the last open failed (SDL's words), for the debug log.
    const std::string& failure() const { return m_failure; }

private:
    static void callback(void* self, uint8_t* stream, int length);

    AudioSource* m_source = nullptr;
    uint32_t m_device = 0;
    bool m_subsystem = false;
    std::string m_failure;
};

} // namespace quoril::platform
