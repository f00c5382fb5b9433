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

// Per byte of nibbles: each nibble as a signed step and its adaptation
// factor, so the inner loop reads them instead of unpacking bits.
struct NibbleTables {
    int32_t highStep[256];
    int32_t lowStep[256];
    int32_t highAdapt[256];
    int32_t lowAdapt[256];
};

constexpr NibbleTables makeNibbleTables()
{
    NibbleTables t {};
    for (int b = 0; b < 256; ++b) {
        t.highStep[b] = ((b >> 4) ^ 8) - 8;
        t.lowStep[b] = ((b & 0x0F) ^ 8) - 8;
        t.highAdapt[b] = kAdaptation[b >> 4];
        t.lowAdapt[b] = kAdaptation[b & 0x0F];
    }
    return t;
}

constexpr NibbleTables kNibbles = makeNibbleTables();

struct ChannelState {
    // 64 bits throughout: the products of two 16-bit values can reach 2^31
    // together, and no sign extension sits in the chain from sample to
    // sample.
    int64_t coef1 = 0;
    int64_t coef2 = 0;
    int64_t delta = 16;
    int64_t sample1 = 0;
    int64_t sample2 = 0;

    int16_t next(int64_t step, int64_t adapt)
    {
        int64_t s = ((sample1 * coef1 + sample2 * coef2) >> 8) + step * delta;
        // Limits are rare in real sound: a predictable branch is cheaper
        // than two conditional moves in the chain from sample to sample.
        if (__builtin_expect(static_cast<uint64_t>(s + 32768) > 65535u, 0))
            s = s < 0 ? -32768 : 32767;
        sample2 = sample1;
        sample1 = s;
        delta = (adapt * delta) >> 8;
        if (__builtin_expect(static_cast<uint64_t>(delta - 16) > static_cast<uint64_t>(kMaxDelta - 16), 0))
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
        const uint8_t b = *byte;
        o[k] = first.next(kNibbles.highStep[b], kNibbles.highAdapt[b]);
        o[k + 1] = (Channels == 2 ? second : first).next(kNibbles.lowStep[b], kNibbles.lowAdapt[b]);
    }
    if (k < samples) // an odd count of mono samples ends on a high nibble
        o[k] = first.next(kNibbles.highStep[*byte], kNibbles.highAdapt[*byte]);
}

// Two mono blocks side by side: each sample waits for the one before it,
// so two independent chains keep the processor busy where one cannot.
void decodeMonoPair(const AdpcmParams& p, const uint8_t* d0, const uint8_t* d1, const ChannelState& start0,
    const ChannelState& start1, int16_t* o0, int16_t* o1)
{
    const size_t samples = static_cast<size_t>(p.samplesPerBlock);
    ChannelState a = start0;
    ChannelState b = start1;
    size_t k = 2;
    const uint8_t* x = d0 + 7;
    const uint8_t* y = d1 + 7;
    for (; k + 1 < samples; k += 2, ++x, ++y) {
        const uint8_t u = *x;
        const uint8_t v = *y;
        o0[k] = a.next(kNibbles.highStep[u], kNibbles.highAdapt[u]);
        o1[k] = b.next(kNibbles.highStep[v], kNibbles.highAdapt[v]);
        o0[k + 1] = a.next(kNibbles.lowStep[u], kNibbles.lowAdapt[u]);
        o1[k + 1] = b.next(kNibbles.lowStep[v], kNibbles.lowAdapt[v]);
    }
    if (k < samples) {
        o0[k] = a.next(kNibbles.highStep[*x], kNibbles.highAdapt[*x]);
        o1[k] = b.next(kNibbles.highStep[*y], kNibbles.highAdapt[*y]);
    }
}

template <int Channels>
bool decodeBlocks(const AdpcmParams& p, std::span<const uint8_t> in, int16_t* out, size_t blocks)
{
    const size_t block = static_cast<size_t>(p.blockAlign);
    const size_t samples = static_cast<size_t>(p.samplesPerBlock) * Channels;
    bool intact = true;
    size_t b = 0;
    if constexpr (Channels == 1) {
        for (; b + 1 < blocks; b += 2) {
            const uint8_t* d = in.data() + b * block;
            int16_t* o = out + b * samples;
            ChannelState first[2], second[2];
            bool firstIntact = startBlock(p, d, first, o);
            bool secondIntact = startBlock(p, d + block, second, o + samples);
            if (firstIntact && secondIntact) {
                decodeMonoPair(p, d, d + block, first[0], second[0], o, o + samples);
                continue;
            }
            // A damaged block of the pair is silence; its neighbour decodes alone.
            intact = false;
            if (firstIntact)
                decodeNibbles<1>(p, d, first, o);
            else
                std::fill(o, o + samples, 0);
            if (secondIntact)
                decodeNibbles<1>(p, d + block, second, o + samples);
            else
                std::fill(o + samples, o + 2 * samples, 0);
        }
    }
    for (; b < blocks; ++b) {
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
