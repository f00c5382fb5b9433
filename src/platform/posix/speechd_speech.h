// SpeechOutput through the speech-dispatcher service.
#pragma once

#include "platform/speech_output.h"

namespace quoril::platform {

// Connects on the first text. When no speech service runs, the connection
// fails once and nothing is said for the rest of the run, silently.
class SpeechdSpeech final : public SpeechOutput {
public:
    SpeechdSpeech() = default;
    ~SpeechdSpeech() override;
    SpeechdSpeech(const SpeechdSpeech&) = delete;
    SpeechdSpeech& operator=(const SpeechdSpeech&) = delete;

    void say(std::string_view utf8) override;
    void stop() override;
    // Connects now if not yet done.
    bool available() override { return connect(); }

private:
    bool connect();

    void* m_connection = nullptr; // the library's connection record (an unnamed struct)
    bool m_failed = false;
};

} // namespace quoril::platform
