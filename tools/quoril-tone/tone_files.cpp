// Tone synthesis and the encoders of the test and sample sounds.
#include "quoril-tone/tone_files.h"

#include "base/byte_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>

namespace quoril::tools {

namespace {

// Builds sounds in memory and returns them as sample or file bytes. sineTone makes interleaved
// 16-bit samples, and the three encoders take such samples and write them as PCM WAV, ADPCM WAV or
// Ogg Vorbis. Both WAV writers start with riffHeader, append their chunks and end with finishRiff,
// which can fill in the size only once the rest is written. The ADPCM path runs EncoderChannel
// twice over each block: first to try out the predictors, then to produce the codes that are
// stored.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// Weights for the last two decoded samples, in 1/256 units: {512, -256} means 2 * s1 - s2, a
// straight line continued. adpcmWav also writes this table into the file, and block headers refer
// to its rows by index, so the order matters.
constexpr int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

void riffHeader(base::ByteWriter& w)
{
    w.writeBytes("RIFF");
    w.writeUint32LE(0); // patched at the end
    w.writeBytes("WAVE");
}

// Must be the last write. Offset 4 is the size field left by riffHeader, and the size leaves out
// the 8 bytes of the tag and the field itself: a 44-byte file stores 36.
void finishRiff(base::ByteWriter& w)
{
    w.patchUint32LE(4, static_cast<uint32_t>(w.bytes().size() - 8));
}

// Mirrors a decoder's state for one channel: s1 is the newest decoded sample, s2 the one before
// it, delta the current step size.
struct EncoderChannel {
    int coef1 = 0, coef2 = 0;
    int delta = 16;
    int s1 = 0, s2 = 0;

    // Quantizes the prediction error in steps of delta and keeps the decoded value, not the input,
    // so that encoder and decoder stay in step. With coefficients {256, 0}, zero history and delta
    // 16, sample 100 gives nibble 6, s1 = 96 and a next delta of 32.
    int encode(int sample)
    {
        int predicted = (s1 * coef1 + s2 * coef2) >> 8;
        int err = sample - predicted;
        int nibble = static_cast<int>(std::lround(static_cast<double>(err) / delta));
        // Clamping has to come before the mask below: an unclamped 8 would turn into the code for
        // -8.
        nibble = std::clamp(nibble, -8, 7);
        int value = std::clamp(predicted + nibble * delta, -32768, 32767);
        s2 = s1;
        s1 = value;
        int code = nibble & 0x0F;
        // The table is indexed by the unsigned code, so -4 looks up entry 12 and gets 307, the
        // same as +4. The floor of 16 keeps the step from shrinking to nothing in quiet passages.
        delta = std::max(16, (kAdaptation[code] * delta) >> 8);
        return code;
    }
};

} // namespace

std::vector<int16_t> sineTone(const ToneSpec& t)
{
    // A fraction of a frame is dropped: 1.5 s at 11025 Hz gives 16537 frames.
    size_t frames = static_cast<size_t>(t.seconds * t.rate);
    std::vector<int16_t> out(frames * t.channels);
    for (size_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index rather than a running sum, so rounding errors do
        // not pile up. Amplitude must stay within 1.0 for the result to fit 16 bits.
        double v = t.amplitude * 32767.0 * std::sin(2 * std::numbers::pi * t.hz * static_cast<double>(i) / t.rate);
        for (int c = 0; c < t.channels; ++c)
            out[i * t.channels + c] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

std::vector<uint8_t> pcmWav(std::span<const int16_t> samples, uint16_t channels, uint32_t rate, bool oddChunk)
{
    base::ByteWriter w;
    riffHeader(w);
    w.writeBytes("fmt ");
    w.writeUint32LE(16);
    w.writeUint16LE(1);
    w.writeUint16LE(channels);
    w.writeUint32LE(rate);
    w.writeUint32LE(rate * channels * 2);
    w.writeUint16LE(static_cast<uint16_t>(channels * 2));
    w.writeUint16LE(16);
    if (oddChunk) {
        w.writeBytes("junk");
        // The chunk size counts the one data byte but not the pad, which keeps the next chunk on
        // an even offset.
        w.writeUint32LE(1);
        w.writeUint8(0x7F);
        w.writeUint8(0); // pad byte
    }
    w.writeBytes("data");
    w.writeUint32LE(static_cast<uint32_t>(samples.size() * 2));
    for (int16_t s : samples)
        w.writeUint16LE(static_cast<uint16_t>(s));
    finishRiff(w);
    return std::move(w.bytes());
}

std::vector<uint8_t> adpcmWav(std::span<const int16_t> samples, uint16_t channels, uint32_t rate, uint16_t blockAlign)
{
    const int header = 7 * channels;
    // Each header carries two whole samples per channel, and the remaining bytes hold two codes
    // each. Stereo blocks of 1024 bytes give 2 + 1010 * 2 / 2 = 1012 frames.
    const int perBlock = 2 + (blockAlign - header) * 2 / channels;
    const size_t frames = samples.size() / channels;
    const size_t blocks = (frames + perBlock - 1) / perBlock;
    base::ByteWriter w;
    riffHeader(w);
    w.writeBytes("fmt ");
    // 16 bytes of common fields, the 2-byte extra size, then 32 extra bytes: two counts and seven
    // coefficient pairs, 50 in all.
    w.writeUint32LE(20 + 2 + 7 * 4);
    w.writeUint16LE(2);
    w.writeUint16LE(channels);
    w.writeUint32LE(rate);
    w.writeUint32LE(static_cast<uint32_t>(static_cast<uint64_t>(rate) * blockAlign / perBlock));
    w.writeUint16LE(blockAlign);
    w.writeUint16LE(4);
    w.writeUint16LE(32); // extra bytes
    w.writeUint16LE(static_cast<uint16_t>(perBlock));
    w.writeUint16LE(7);
    for (auto& c : kCoefficients) {
        w.writeUint16LE(static_cast<uint16_t>(c[0]));
        w.writeUint16LE(static_cast<uint16_t>(c[1]));
    }
    w.writeBytes("data");
    w.writeUint32LE(static_cast<uint32_t>(blocks * blockAlign));
    // Reads past the end give silence, which fills up the last block to its full size.
    auto at = [&](size_t frame, int c) -> int {
        return frame < frames ? samples[frame * channels + c] : 0;
    };
    for (size_t b = 0; b < blocks; ++b) {
        size_t first = b * perBlock;
        // Two slots, so channels must be 1 or 2.
        EncoderChannel st[2];
        int predictor[2] = {1, 1};
        for (int c = 0; c < channels; ++c) {
            // Each channel of each block takes the predictor that follows it
            // best, as encoders do; the first step from the start.
            auto start = [&](int p) {
                EncoderChannel e;
                e.coef1 = kCoefficients[p][0];
                e.coef2 = kCoefficients[p][1];
                e.s2 = at(first, c);
                e.s1 = at(first + 1, c);
                e.delta = std::max(16, std::abs(at(first + 2, c) - at(first + 1, c)) / 2);
                return e;
            };
            double bestError = -1;
            for (int p = 0; p < 7; ++p) {
                EncoderChannel trial = start(p);
                double error = 0;
                for (int i = 2; i < perBlock; ++i) {
                    int sample = at(first + i, c);
                    trial.encode(sample);
                    error += static_cast<double>(sample - trial.s1) * (sample - trial.s1);
                }
                if (bestError < 0 || error < bestError) {
                    bestError = error;
                    predictor[c] = p;
                }
            }
            // Starts afresh because the trial has moved its state on, while the header needs the
            // delta and samples from before the first code.
            st[c] = start(predictor[c]);
        }
        for (int c = 0; c < channels; ++c)
            w.writeUint8(static_cast<uint8_t>(predictor[c]));
        for (int c = 0; c < channels; ++c)
            w.writeUint16LE(static_cast<uint16_t>(st[c].delta));
        for (int c = 0; c < channels; ++c)
            w.writeUint16LE(static_cast<uint16_t>(st[c].s1));
        for (int c = 0; c < channels; ++c)
            w.writeUint16LE(static_cast<uint16_t>(st[c].s2));
        // Codes are packed high nibble first: the two channels of a frame in stereo, two
        // successive frames in mono. A block holds an even number of codes, so none is left
        // pending at its end.
        int pending = -1;
        for (int i = 2; i < perBlock; ++i) {
            for (int c = 0; c < channels; ++c) {
                int code = st[c].encode(at(first + i, c));
                if (pending < 0) {
                    pending = code;
                } else {
                    w.writeUint8(static_cast<uint8_t>((pending << 4) | code));
                    pending = -1;
                }
            }
        }
    }
    finishRiff(w);
    return std::move(w.bytes());
}

std::vector<uint8_t> oggVorbis(std::span<const int16_t> samples, uint16_t channels, uint32_t rate, float quality)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x51u); // fixed serial: the same bytes every time
    std::vector<uint8_t> out;
    auto writePage = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // Flushing the three header packets here makes the audio start on a new page, as Ogg Vorbis
    // requires.
    while (ogg_stream_flush(&stream, &page))
        writePage(page);
    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(4096, frames - done);
        // Once the samples run out, a write of 0 tells the encoder that the stream ends, and it
        // then releases its last blocks. 10000 frames go in as 4096, 4096, 1808 and then 0.
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    writePage(page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
        // Pushes out what is still waiting for a full page, and ends the loop even if no page
        // carried the end mark.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&stream, &page)) {
                writePage(page);
                if (ogg_page_eos(&page))
                    eos = true;
            }
            eos = true;
        }
    }
    // Torn down in reverse order of setup, since the block refers to the dsp state and that to
    // info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace quoril::tools
