// RIFF WAVE files of 16-bit PCM.
#include "sound/wav_writer.h"

#include "base/byte_writer.h"

namespace quoril::sound {

// Writes a 44-byte header and then the samples, low byte first. The caller gives `samples` as
// whole frames, since the count is not checked against `channels`.
std::vector<uint8_t> encodeWav(std::span<const int16_t> samples, uint16_t channels, uint32_t rate)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    base::ByteWriter w;
    w.writeBytes("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
    w.writeUint32LE(36 + dataBytes);
    w.writeBytes("WAVE");
    w.writeBytes("fmt ");
    w.writeUint32LE(16);
    w.writeUint16LE(1);
    w.writeUint16LE(channels);
    w.writeUint32LE(rate);
    w.writeUint32LE(rate * channels * 2);
    w.writeUint16LE(static_cast<uint16_t>(channels * 2));
    w.writeUint16LE(16);
    w.writeBytes("data");
    w.writeUint32LE(dataBytes);
    for (int16_t s : samples)
        w.writeUint16LE(static_cast<uint16_t>(s));
    return std::move(w.bytes());
}

} // namespace quoril::sound
