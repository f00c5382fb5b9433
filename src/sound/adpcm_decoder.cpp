// Microsoft ADPCM decoding, block by block.
#include "sound/adpcm_decoder.h"

#include "base/byte_reader.h"

#include <algorithm>

namespace quoril::sound {

namespace {

constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMaxCoefficients = 256;
// Damaged data can make the step grow without end; this bound keeps every
// product inside 32 bits and is far above anything an encoder writes.
constexpr int32_t kMaxDelta = 1 << 21;

struct ChannelState {
    int32_t coef1 = 0;
    int32_t coef2 = 0;
    int32_t delta = 16;
    int32_t sample1 = 0;
    int32_t sample2 = 0;

    // The products of two 16-bit values can reach 2^31 together, so the
    // prediction sums in 64 bits; the step stays below 2^21, so the rest
    // fits 32 bits.
    int16_t next(int nibble)
    {
        int32_t predicted = static_cast<int32_t>(
            (static_cast<int64_t>(sample1) * coef1 + static_cast<int64_t>(sample2) * coef2) >> 8);
        int32_t signedNibble = (nibble ^ 8) - 8;
        int32_t s = predicted + signedNibble * delta;
        // Limits are rare in real sound: a predictable branch is cheaper
        // than two conditional moves in the chain from sample to sample.
        if (__builtin_expect(static_cast<uint32_t>(s + 32768) > 65535u, 0))
            s = s < 0 ? -32768 : 32767;
        sample2 = sample1;
        sample1 = s;
        delta = (kAdaptation[nibble] * delta) >> 8;
        if (__builtin_expect(static_cast<uint32_t>(delta - 16) > static_cast<uint32_t>(kMaxDelta - 16), 0))
            delta = delta < 16 ? 16 : kMaxDelta;
        return static_cast<int16_t>(s);
    }
};

} // namespace

std::optional<AdpcmParams> adpcmParams(const WaveFormat& format, std::string& error)
{
    AdpcmParams p;
    p.channels = format.channels;
    p.blockAlign = format.blockAlign;
    if (p.channels < 1 || p.channels > 2) {
        error = "ADPCM with " + std::to_string(p.channels) + " channels";
        return std::nullopt;
    }
    int header = 7 * p.channels;
    if (p.blockAlign <= header) {
        error = "ADPCM block of " + std::to_string(p.blockAlign) + " bytes";
        return std::nullopt;
    }
    // Two samples per channel in the header, then two per byte.
    int fit = 2 + (p.blockAlign - header) * 2 / p.channels;
    base::ByteReader r(format.extra);
    int stated = r.readUint16LE();
    int count = r.readUint16LE();
    if (r.failed() || count < 1 || count > kMaxCoefficients || r.remaining() < static_cast<size_t>(count) * 4) {
        error = "ADPCM coefficient table missing or cut short";
        return std::nullopt;
    }
    for (int i = 0; i < count * 2; ++i)
        p.coefficients.push_back(static_cast<int16_t>(r.readUint16LE()));
    // A stated count larger than the block holds would read past the block.
    p.samplesPerBlock = stated >= 2 && stated <= fit ? stated : fit;
    return p;
}

bool decodeAdpcm(const AdpcmParams& p, std::span<const uint8_t> in, std::vector<int16_t>& out)
{
    size_t start = out.size();
    out.resize(start + adpcmOutputBytes(p, in.size() / static_cast<size_t>(p.blockAlign)) / 2);
    return decodeAdpcmInto(p, in, std::span<int16_t>(out.data() + start, out.size() - start));
}

namespace {

// Reads a block's header into `st` and writes its two first samples per
// channel; false when its predictor lies outside the table.
bool startBlock(const AdpcmParams& p, const uint8_t* d, ChannelState* st, int16_t* o)
{
    const int channels = p.channels;
    const int count = static_cast<int>(p.coefficients.size() / 2);
    for (int c = 0; c < channels; ++c) {
        int predictor = d[c];
        if (predictor >= count)
            return false;
        st[c].coef1 = p.coefficients[static_cast<size_t>(predictor) * 2];
        st[c].coef2 = p.coefficients[static_cast<size_t>(predictor) * 2 + 1];
    }
    auto word = [&](int index) { return static_cast<int16_t>(d[index] | (d[index + 1] << 8)); };
    int pos = channels;
    for (int c = 0; c < channels; ++c, pos += 2)
        st[c].delta = std::clamp<int32_t>(word(pos), 16, kMaxDelta);
    for (int c = 0; c < channels; ++c, pos += 2)
        st[c].sample1 = word(pos);
    for (int c = 0; c < channels; ++c, pos += 2)
        st[c].sample2 = word(pos);
    for (int c = 0; c < channels; ++c) {
        o[c] = static_cast<int16_t>(st[c].sample2);
        o[channels + c] = static_cast<int16_t>(st[c].sample1);
    }
    return true;
}

// The nibbles after the header: high nibble first; in stereo the two
// nibbles of a byte are the left and the right sample.
template <int Channels>
void decodeNibbles(const AdpcmParams& p, const uint8_t* d, const ChannelState* start, int16_t* o)
{
    const size_t samples = static_cast<size_t>(p.samplesPerBlock) * Channels;
    // Local copies stay in registers; the output cannot alias them.
    ChannelState first = start[0];
    ChannelState second = start[Channels - 1];
    size_t k = 2 * Channels;
    const uint8_t* byte = d + 7 * Channels;
    for (; k + 1 < samples; k += 2, ++byte) {
        o[k] = first.next(*byte >> 4);
        o[k + 1] = (Channels == 2 ? second : first).next(*byte & 0x0F);
    }
    if (k < samples) // an odd count of mono samples ends on a high nibble
        o[k] = first.next(*byte >> 4);
}

template <int Channels>
bool decodeBlocks(const AdpcmParams& p, std::span<const uint8_t> in, int16_t* out, size_t blocks)
{
    const size_t block = static_cast<size_t>(p.blockAlign);
    const size_t samples = static_cast<size_t>(p.samplesPerBlock) * Channels;
    bool intact = true;
    for (size_t b = 0; b < blocks; ++b) {
        const uint8_t* d = in.data() + b * block;
        int16_t* o = out + b * samples;
        ChannelState st[2];
        if (startBlock(p, d, st, o)) {
            decodeNibbles<Channels>(p, d, st, o);
        } else {
            std::fill(o, o + samples, 0);
            intact = false;
        }
    }
    return intact;
}

} // namespace

bool decodeAdpcmInto(const AdpcmParams& p, std::span<const uint8_t> in, std::span<int16_t> out)
{
    const size_t samples = static_cast<size_t>(p.samplesPerBlock) * static_cast<size_t>(p.channels);
    const size_t blocks = std::min(in.size() / static_cast<size_t>(p.blockAlign), out.size() / samples);
    return p.channels == 2 ? decodeBlocks<2>(p, in, out.data(), blocks) : decodeBlocks<1>(p, in, out.data(), blocks);
}

} // namespace quoril::sound
