// Microsoft ADPCM decoding, block by block.
#include "sound/adpcm_decoder.h"

#include "base/byte_reader.h"

#include <algorithm>
#include <type_traits>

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

// The coefficient pairs of the standard table that need no multiplication
// (exactly: each is the general formula with its constants worked out);
// encoders choose among them per block, so most blocks take one of these.
enum class Prediction {
    General,  // (sample1 * coef1 + sample2 * coef2) >> 8
    Previous, // 256, 0
    Line,     // 512, -256
    Zero,     // 0, 0
    Blend,    // 192, 64
    Damped,   // 240, 0
};

Prediction predictionOf(int64_t coef1, int64_t coef2)
{
    if (coef1 == 256 && coef2 == 0)
        return Prediction::Previous;
    if (coef1 == 512 && coef2 == -256)
        return Prediction::Line;
    if (coef1 == 0 && coef2 == 0)
        return Prediction::Zero;
    if (coef1 == 192 && coef2 == 64)
        return Prediction::Blend;
    if (coef1 == 240 && coef2 == 0)
        return Prediction::Damped;
    return Prediction::General;
}

struct ChannelState {
    // 64 bits throughout: the products of two 16-bit values can reach 2^31
    // together, and no sign extension sits in the chain from sample to
    // sample.
    int64_t coef1 = 0;
    int64_t coef2 = 0;
    int64_t delta = 16;
    int64_t sample1 = 0;
    int64_t sample2 = 0;

    template <Prediction P>
    int64_t predicted() const
    {
        if constexpr (P == Prediction::Previous)
            return sample1;
        else if constexpr (P == Prediction::Line)
            return 2 * sample1 - sample2;
        else if constexpr (P == Prediction::Zero)
            return 0;
        else if constexpr (P == Prediction::Blend)
            return (3 * sample1 + sample2) >> 2;
        else if constexpr (P == Prediction::Damped)
            return (15 * sample1) >> 4;
        else
            return (sample1 * coef1 + sample2 * coef2) >> 8;
    }

    template <Prediction P>
    int16_t next(int64_t step, int64_t adapt)
    {
        int64_t s = predicted<P>() + step * delta;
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
template <int Channels, Prediction P>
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
        o[k] = first.next<P>(kNibbles.highStep[b], kNibbles.highAdapt[b]);
        o[k + 1] = (Channels == 2 ? second : first).template next<P>(kNibbles.lowStep[b], kNibbles.lowAdapt[b]);
    }
    if (k < samples) // an odd count of mono samples ends on a high nibble
        o[k] = first.next<P>(kNibbles.highStep[*byte], kNibbles.highAdapt[*byte]);
}

// Two mono blocks side by side: each sample waits for the one before it,
// so two independent chains keep the processor busy where one cannot.
template <Prediction P>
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
        o0[k] = a.next<P>(kNibbles.highStep[u], kNibbles.highAdapt[u]);
        o1[k] = b.next<P>(kNibbles.highStep[v], kNibbles.highAdapt[v]);
        o0[k + 1] = a.next<P>(kNibbles.lowStep[u], kNibbles.lowAdapt[u]);
        o1[k + 1] = b.next<P>(kNibbles.lowStep[v], kNibbles.lowAdapt[v]);
    }
    if (k < samples) {
        o0[k] = a.next<P>(kNibbles.highStep[*x], kNibbles.highAdapt[*x]);
        o1[k] = b.next<P>(kNibbles.highStep[*y], kNibbles.highAdapt[*y]);
    }
}

// Calls `decode` with the prediction as a compile-time value.
template <typename F>
void withPrediction(Prediction p, F&& decode)
{
    switch (p) {
    case Prediction::Previous:
        decode(std::integral_constant<Prediction, Prediction::Previous> {});
        break;
    case Prediction::Line:
        decode(std::integral_constant<Prediction, Prediction::Line> {});
        break;
    case Prediction::Zero:
        decode(std::integral_constant<Prediction, Prediction::Zero> {});
        break;
    case Prediction::Blend:
        decode(std::integral_constant<Prediction, Prediction::Blend> {});
        break;
    case Prediction::Damped:
        decode(std::integral_constant<Prediction, Prediction::Damped> {});
        break;
    case Prediction::General:
        decode(std::integral_constant<Prediction, Prediction::General> {});
        break;
    }
}

// The block's prediction: a worked-out one when every channel uses it.
template <int Channels>
Prediction blockPrediction(const ChannelState* st)
{
    Prediction p = predictionOf(st[0].coef1, st[0].coef2);
    if (Channels == 2 && predictionOf(st[1].coef1, st[1].coef2) != p)
        return Prediction::General;
    return p;
}

template <int Channels>
void decodeOne(const AdpcmParams& p, const uint8_t* d, const ChannelState* st, int16_t* o)
{
    withPrediction(blockPrediction<Channels>(st), [&](auto P) { decodeNibbles<Channels, P.value>(p, d, st, o); });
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
            Prediction kind = blockPrediction<1>(first);
            if (firstIntact && secondIntact && blockPrediction<1>(second) == kind) {
                withPrediction(kind,
                    [&](auto P) { decodeMonoPair<P.value>(p, d, d + block, first[0], second[0], o, o + samples); });
                continue;
            }
            // Alone: a damaged block is silence, its neighbour decodes.
            if (firstIntact)
                decodeOne<1>(p, d, first, o);
            else
                std::fill(o, o + samples, 0);
            if (secondIntact)
                decodeOne<1>(p, d + block, second, o + samples);
            else
                std::fill(o + samples, o + 2 * samples, 0);
            intact = intact && firstIntact && secondIntact;
        }
    }
    for (; b < blocks; ++b) {
        const uint8_t* d = in.data() + b * block;
        int16_t* o = out + b * samples;
        ChannelState st[2];
        if (startBlock(p, d, st, o)) {
            decodeOne<Channels>(p, d, st, o);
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
