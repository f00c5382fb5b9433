// Ogg Vorbis decoding to 16-bit PCM through the Ogg page and packet layer
// and the Vorbis synthesis calls, reading the file in 4096-byte pieces.
#pragma once

#include "sound/source_reader.h"
#include "sound/wave_format.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quoril::sound {

class OggDecoder {
public:
    OggDecoder();
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Reads the three header packets of the first logical stream. Mono and
    // stereo streams of 1 to 192 kHz are played. On failure says why.
    // `file` must stay valid while the decoder is used.
    bool open(SourceReader& file, std::string& error);
    // 16-bit PCM with the stream's channels and rate.
    const WaveFormat& format() const { return m_format; }

    // Appends up to `bytes` bytes of interleaved 16-bit PCM to `out` and
    // returns how many; fewer only at the end of the stream (then ended()).
    // A damaged packet or page is skipped; the rest still plays.
    size_t decode(size_t bytes, std::vector<uint8_t>& out);
    // The same into `out` (whole frames of it): the bytes written.
    size_t decodeInto(std::span<uint8_t> out);
    bool ended() const { return m_ended; }

private:
    struct State;
    bool readMore();
    bool nextPage();

    std::unique_ptr<State> m_state;
    SourceReader* m_file = nullptr;
    uint64_t m_consumed = 0;
    WaveFormat m_format;
    bool m_ended = false;
};

} // namespace quoril::sound
