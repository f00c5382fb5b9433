// One playing sound: its files, its place in them, its mixer buffer and the
// requests the script thread leaves for the stream thread.
#pragma once

#include "sound/mix_buffer.h"
#include "sound/ogg_decoder.h"
#include "sound/source_reader.h"
#include "sound/wav_parser.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quoril::sound {

// Loop values: 0 plays once; with bit 30 set the low bits count the plays
// left; any other value loops forever.
inline constexpr int32_t kCountedLoops = 0x40000000;

// A time the stream thread reaches: none, due to be computed from the
// audio still queued when it is armed, or a clock time.
struct Deadline {
    enum class State { None, Pending, At };
    State state = State::None;
    uint32_t at = 0;

    void arm()
    {
        if (state == State::None)
            state = State::Pending;
    }
    void clear() { state = State::None; }
    // Reached when passed, or when it lies absurdly far ahead (80 s).
    bool reached(uint32_t now) const
    {
        if (state != State::At)
            return false;
        int32_t ahead = static_cast<int32_t>(at - now);
        return ahead <= 0 || ahead > 79999;
    }
};

struct SoundStream {
    int32_t id = 0;
    // Names as started (lower-cased); name2 follows name when not empty.
    std::string name;
    std::string name2;
    bool hasQueue = false;
    std::string queued;
    std::string queued2;
    int32_t queuedLoops = 0;
    int32_t loops = 0;

    // The file now read, and where.
    std::unique_ptr<SourceReader> reader;
    bool isOgg = false;
    WavLayout wav;
    uint32_t dataPosition = 0;
    std::unique_ptr<OggDecoder> ogg;
    bool inSecondFile = false;
    // A one-shot source has given its last sample: silence from here on.
    bool exhausted = false;
    bool damageReported = false; // damaged data is logged once per stream

    WaveFormat output; // the buffer's format
    std::shared_ptr<MixBuffer> buffer;
    uint32_t writePosition = 0;

    int32_t volume = 1000; // per mille
    bool fading = false;
    uint32_t fadeStart = 0;
    int32_t fadeDuration = 0;
    int32_t fadeStartVolume = 0;
    int32_t fadeDelta = 0;
    bool stopAfterFade = false;

    bool volumeChanged = false;
    bool panPending = false;
    int32_t pan = 0;
    bool frequencyPending = false;
    uint32_t frequency = 0;
    int pauseState = 0; // 0 playing, 1 pause requested, -1 paused
    bool resumeRequested = false;

    bool endReached = false;
    Deadline endDeadline;
    Deadline stopDeadline;
    bool active = true;
    bool fastVoice = false;
};

} // namespace quoril::sound
