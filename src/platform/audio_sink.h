// The audio output the sound mixer feeds: one device of 44100 Hz, stereo,
// 16-bit samples, pulled either by the device's own thread or by the clock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quoril::platform {

inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;

// Produces the samples. Called on the device's thread (a sound card) or on
// the caller's thread from pump() (headless); it must never wait for file
// work, only for the short locks around buffer memory.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills `frames` stereo frames of interleaved 16-bit samples, left first.
    virtual void renderAudio(int16_t* out, size_t frames) = 0;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Opens the device and starts pulling from `source`, which must outlive
    // close(). False when there is no usable device; nothing is pulled then.
    virtual bool open(AudioSource& source, uint32_t nowMs) = 0;
    // Stops pulling; after it returns the source is not called again.
    virtual void close() = 0;
    // True when the device pulls samples on a thread of its own in real
    // time; false when pump() pulls them on the caller's clock.
    virtual bool pullsOnItsOwn() const = 0;
    // Pulls every frame due up to `nowMs` (the clock's milliseconds; frames
    // are due at 44.1 per millisecond since open). Does nothing for a device
    // that pulls on its own.
    virtual void pump(uint32_t nowMs) {}
};

} // namespace quoril::platform
