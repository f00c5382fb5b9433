// The RIFF chunk walk of WAV files.
#include "sound/wav_parser.h"

#include "base/byte_reader.h"

#include <array>

namespace quoril::sound {

namespace {

// Finds the format and the sample data of a WAV file by stepping from chunk to chunk through a
// SourceReader. parseWav drives the walk: readFormat decodes and checks the format block, then
// deriveSteps, run once the data chunk is reached, works out the mixer format and the step sizes.
// Both helpers report a failure by filling `error` and returning false, and the offset in it
// points at the format chunk's body.
constexpr uint32_t kPcmStep = 35280;   // 0.2 s of 44.1 kHz stereo 16-bit
constexpr uint32_t kAdpcmStep = 8820;  // decodes to about four times as much
constexpr uint32_t kMaxFormatBytes = 4096;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 192000;

base::ParseProblem at(uint64_t offset, std::string what)
{
    return base::parseProblem(offset, std::move(what));
}

bool readFormat(SourceReader& file, uint64_t offset, uint32_t size, WaveFormat& f, base::ParseProblem& error)
{
    // 16 bytes hold the six fixed fields read below; the upper limit bounds the allocation for a
    // size taken from the file.
    if (size < 16 || size > kMaxFormatBytes) {
        error = at(offset, "format chunk of " + std::to_string(size) + " bytes");
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (file.readAt(offset, bytes) != size) {
        error = at(offset, "format chunk past the end of the file");
        return false;
    }
    base::ByteReader r(bytes);
    f.tag = r.readUint16LE();
    f.channels = r.readUint16LE();
    f.rate = r.readUint32LE();
    f.bytesPerSecond = r.readUint32LE();
    f.blockAlign = r.readUint16LE();
    f.bits = r.readUint16LE();
    // Sizes 16 and 17 have no room for the extra-size field, so `extra` stays empty.
    if (size >= 18) {
        uint16_t extraSize = r.readUint16LE();
        // The stated extra size is capped to what is left of the chunk, so a size of 50 in an
        // 18-byte chunk takes nothing.
        auto extra = r.take(std::min<size_t>(extraSize, r.remaining()));
        f.extra.assign(extra.begin(), extra.end());
    }
    if (f.channels < 1 || f.channels > 2) {
        error = at(offset, std::to_string(f.channels) + " channels (1 or 2 are played)");
        return false;
    }
    if (f.rate < kMinRate || f.rate > kMaxRate) {
        error = at(offset, "sample rate " + std::to_string(f.rate));
        return false;
    }
    // deriveSteps and parseWav divide by the block alignment, so zero has to be refused here.
    if (f.blockAlign == 0) {
        error = at(offset, "block alignment 0");
        return false;
    }
    return true;
}

bool deriveSteps(WavLayout& w, uint64_t offset, base::ParseProblem& error)
{
    const WaveFormat& s = w.source;
    if (s.tag == kFormatPcm) {
        // The alignment must be exactly one frame: 16-bit stereo needs 2 * 16 / 8 = 4.
        if ((s.bits != 8 && s.bits != 16) || s.blockAlign != s.channels * s.bits / 8) {
            error = at(offset, std::to_string(s.bits) + "-bit PCM with block alignment " + std::to_string(s.blockAlign));
            return false;
        }
        w.output = WaveFormat::pcm(s.channels, s.rate, s.bits);
        w.chunk = w.outChunk = kPcmStep - kPcmStep % s.blockAlign;
        return true;
    }
    if (s.tag == kFormatAdpcm) {
        std::string why;
        auto params = adpcmParams(s, why);
        if (!params) {
            error = at(offset, why);
            return false;
        }
        w.adpcm = std::move(*params);
        w.output = WaveFormat::pcm(s.channels, s.rate, 16);
        // Whole blocks per step, at least one, so that decoding never splits a block.
        uint32_t blocks = std::max<uint32_t>(1, kAdpcmStep / s.blockAlign);
        // With 1024-byte blocks, 8820 / 1024 gives 8 blocks and a step of 8192 bytes; a block
        // larger than 8820 bytes is still read whole.
        w.chunk = blocks * s.blockAlign;
        w.outChunk = static_cast<uint32_t>(adpcmOutputBytes(w.adpcm, blocks));
        return true;
    }
    error = at(offset, "format tag " + std::to_string(s.tag) + " is not played (PCM and Microsoft ADPCM are)");
    return false;
}

} // namespace

base::ParseResult<WavLayout> parseWav(SourceReader& file)
{
    base::ParseProblem error;
    const uint64_t size = file.size();
    std::array<uint8_t, 12> riff {};
    if (file.readAt(0, riff) != riff.size() || std::string_view(reinterpret_cast<char*>(riff.data()), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<char*>(riff.data()) + 8, 4) != "WAVE") {
        return at(0, "not a RIFF WAVE file");
    }
    WavLayout w;
    bool haveFormat = false;
    uint64_t formatOffset = 0;
    uint64_t pos = 12;
    // A chunk header takes 8 bytes, so the walk ends when fewer remain; this also keeps size -
    // body below from wrapping.
    while (pos + 8 <= size) {
        std::array<uint8_t, 8> head {};
        if (file.readAt(pos, head) != head.size())
            break;
        base::ByteReader r(head);
        std::string_view id(reinterpret_cast<const char*>(head.data()), 4);
        r.skip(4);
        uint32_t chunkSize = r.readUint32LE();
        uint64_t body = pos + 8;
        if (id == "fmt ") {
            // Starting from an empty format keeps a second format chunk from inheriting the extra
            // bytes of the first.
            w.source = WaveFormat {};
            if (!readFormat(file, body, chunkSize, w.source, error))
                return error;
            haveFormat = true;
            // Kept because deriveSteps runs only at the data chunk, when pos has moved on. A data
            // chunk met before any format chunk is stepped over like an unknown one.
            formatOffset = body;
        } else if (id == "data" && haveFormat) {
            if (!deriveSteps(w, formatOffset, error))
                return error;
            // A chunk that claims more than the file holds is played as far as it goes.
            uint64_t present = std::min<uint64_t>(chunkSize, size - body);
            // A trailing partial block is dropped: 1003 bytes with alignment 4 become 1000.
            present -= present % w.source.blockAlign;
            w.dataOffset = body;
            w.dataSize = static_cast<uint32_t>(present);
            return w;
        }
        // The pad byte after a chunk of odd size belongs to no chunk.
        pos = body + chunkSize + (chunkSize & 1u);
    }
    return at(pos, haveFormat ? "no data chunk" : "no format chunk");
}

} // namespace quoril::sound
