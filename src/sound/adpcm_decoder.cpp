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
constexpr int32_t kMaxDelta = 0x7FFFFFFF / 1024;

struct ChannelState {
    int32_t coef1 = 0;
    int32_t coef2 = 0;
    int32_t delta = 16;
    int32_t sample1 = 0;
    int32_t sample2 = 0;

    int16_t next(int nibble)
    {
        int64_t predicted = (static_cast<int64_t>(sample1) * coef1 + static_cast<int64_t>(sample2) * coef2) >> 8;
        int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        predicted += static_cast<int64_t>(signedNibble) * delta;
        int32_t s = static_cast<int32_t>(std::clamp<int64_t>(predicted, -32768, 32767));
        sample2 = sample1;
        sample1 = s;
        delta = std::clamp((kAdaptation[nibble] * delta) >> 8, 16, kMaxDelta);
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
    const size_t block = static_cast<size_t>(p.blockAlign);
    const int channels = p.channels;
    const int coefficientCount = static_cast<int>(p.coefficients.size() / 2);
    bool intact = true;
    size_t blocks = in.size() / block;
    out.reserve(out.size() + blocks * static_cast<size_t>(p.samplesPerBlock * channels));
    for (size_t b = 0; b < blocks; ++b) {
        const uint8_t* d = in.data() + b * block;
        ChannelState st[2];
        bool damaged = false;
        for (int c = 0; c < channels; ++c) {
            int predictor = d[c];
            if (predictor >= coefficientCount) {
                damaged = true;
                break;
            }
            st[c].coef1 = p.coefficients[static_cast<size_t>(predictor) * 2];
            st[c].coef2 = p.coefficients[static_cast<size_t>(predictor) * 2 + 1];
        }
        size_t samples = static_cast<size_t>(p.samplesPerBlock) * static_cast<size_t>(channels);
        if (damaged) {
            out.insert(out.end(), samples, 0);
            intact = false;
            continue;
        }
        auto word = [&](int index) { return static_cast<int16_t>(d[index] | (d[index + 1] << 8)); };
        int pos = channels;
        for (int c = 0; c < channels; ++c, pos += 2)
            st[c].delta = std::clamp<int32_t>(word(pos), 16, kMaxDelta);
        for (int c = 0; c < channels; ++c, pos += 2)
            st[c].sample1 = word(pos);
        for (int c = 0; c < channels; ++c, pos += 2)
            st[c].sample2 = word(pos);
        for (int c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(st[c].sample2));
        for (int c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(st[c].sample1));
        // The rest: high nibble first, channels alternating.
        size_t remaining = samples - 2 * static_cast<size_t>(channels);
        int c = 0;
        for (size_t i = 0; i < remaining; ++i) {
            uint8_t byte = d[pos + i / 2];
            int nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
            out.push_back(st[c].next(nibble));
            c = (c + 1) % channels;
        }
    }
    return intact;
}

} // namespace quoril::sound
