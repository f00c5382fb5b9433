// The WAV chunk walk on damaged files, ADPCM against an independent
// decoder, and the Ogg path on files cut short or full of garbage.
#include "base/byte_reader.h"
#include "quoril-tone/tone_files.h"
#include "sound/adpcm_decoder.h"
#include "sound/ogg_decoder.h"
#include "sound/source_reader.h"
#include "sound/wav_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

using namespace quoril;

namespace {

// Feeds the WAV parser and the ADPCM and Ogg decoders from memory, with files built byte by byte,
// made by the tone tools or written by sox. Damaged files must end in a clear error or in as much
// sound as remains. ADPCM output is held against two other decoders: sox for an ordinary file, and
// a plain one written here for random blocks with every predictor. The small builders put a format
// body into chunks and the chunks into a RIFF file, without correcting what a test declares
// wrongly.
std::vector<uint8_t> le32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// A WAV file built from chunks: {id, declared size, body}.
struct Chunk {
    std::string id;
    // Written as given and never checked against the body, which is how a test declares a chunk
    // longer than its bytes.
    uint32_t size;
    std::vector<uint8_t> body;
};
std::vector<uint8_t> riff(const std::vector<Chunk>& chunks)
{
    // The RIFF size stays 0 in every file built here, so the parser has to find its way without
    // it.
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) {
        out.insert(out.end(), c.id.begin(), c.id.end());
        auto n = le32(c.size);
        out.insert(out.end(), n.begin(), n.end());
        // No pad byte is added after an odd chunk; the caller puts it into the body, as the LIST
        // row does with size 3 and four bytes.
        out.insert(out.end(), c.body.begin(), c.body.end());
    }
    return out;
}
std::vector<uint8_t> fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits)
{
    // Channels and bits get a zero high byte, so both must stay below 256. The body comes to 16
    // bytes, the size most rows declare.
    std::vector<uint8_t> b = {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(channels), 0};
    // The average byte rate follows from the other two values: 44100 x 4 gives 176400.
    auto r = le32(rate), avg = le32(rate * align);
    b.insert(b.end(), r.begin(), r.end());
    b.insert(b.end(), avg.begin(), avg.end());
    b.push_back(static_cast<uint8_t>(align));
    b.push_back(static_cast<uint8_t>(align >> 8));
    b.push_back(static_cast<uint8_t>(bits));
    b.push_back(0);
    return b;
}

TEST(WavParser, LayoutsAndDamage)
{
    auto pcm = fmt(1, 2, 44100, 4, 16);
    // 400 bytes are 100 frames of 4 bytes.
    std::vector<uint8_t> data(400, 1);
    struct Case {
        const char* what;
        // A size of 0xFFFFFFF0 added to a position of 44 would wrap to 28 in 32 bits and send the
        // walk backwards, so that row also checks the width of the sum.
        std::vector<uint8_t> file;
        bool ok;
        uint32_t dataSize;
        // The plain offset is 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data
        // header, together 44. The LIST chunk adds 8 + 3 and its pad byte, giving 56.
        uint64_t dataOffset;
        // Part of the expected problem text, looked at only in rows that must fail.
        const char* error;
    } cases[] = {
        {"plain", riff({{"fmt ", 16, pcm}, {"data", 400, data}}), true, 400, 44, ""},
        {"odd chunk and its pad byte", riff({{"fmt ", 16, pcm}, {"LIST", 3, {1, 2, 3, 0}}, {"data", 400, data}}), true, 400, 56, ""},
        {"data cut short", riff({{"fmt ", 16, pcm}, {"data", 100000, data}}), true, 400, 44, ""},
        {"data not whole frames", riff({{"fmt ", 16, pcm}, {"data", 402, data}}), true, 400, 44, ""},
        {"chunk past the end", riff({{"fmt ", 16, pcm}, {"LIST", 0xFFFFFFF0u, {}}}), false, 0, 0, "no data chunk"},
        {"no format", riff({{"data", 400, data}}), false, 0, 0, "no format chunk"},
        {"zero-size format", riff({{"fmt ", 0, {}}, {"data", 400, data}}), false, 0, 0, "format chunk of 0 bytes"},
        {"huge format", riff({{"fmt ", 0x7FFFFFFF, pcm}}), false, 0, 0, "format chunk of"},
        {"format past the end", riff({{"fmt ", 40, pcm}}), false, 0, 0, "past the end"},
        {"block alignment 0", riff({{"fmt ", 16, fmt(1, 2, 44100, 0, 16)}, {"data", 400, data}}), false, 0, 0, "block alignment 0"},
        {"unknown tag", riff({{"fmt ", 16, fmt(0x55, 2, 44100, 4, 16)}, {"data", 400, data}}), false, 0, 0, "format tag 85"},
        {"24-bit", riff({{"fmt ", 16, fmt(1, 2, 44100, 6, 24)}, {"data", 400, data}}), false, 0, 0, "24-bit"},
        {"six channels", riff({{"fmt ", 16, fmt(1, 6, 44100, 12, 16)}, {"data", 400, data}}), false, 0, 0, "6 channels"},
        {"ADPCM without its table", riff({{"fmt ", 16, fmt(2, 1, 22050, 256, 4)}, {"data", 400, data}}), false, 0, 0, "coefficient"},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0, "not a RIFF"},
        {"empty", {}, false, 0, 0, "not a RIFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sound::MemoryReader reader(c.file);
        auto w = sound::parseWav(reader);
        // Has to stop the test on a mismatch, since the lines below read either the result or the
        // problem depending on it.
        ASSERT_EQ(w.ok(), c.ok) << w.problem().text();
        if (c.ok) {
            EXPECT_EQ(w->dataSize, c.dataSize);
            EXPECT_EQ(w->dataOffset, c.dataOffset);
            // 35280 bytes are 8820 frames of 4 bytes, 200 ms at 44100 Hz.
            EXPECT_EQ(w->chunk, 35280u);
        } else {
            EXPECT_NE(w.problem().what.find(c.error), std::string::npos) << w.problem().text();
        }
    }
}

std::vector<uint8_t> readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AdpcmDecoder, MatchesAnIndependentDecoderInWholeBlocks)
{
    // sox encodes and decodes; we decode its file and compare sample by sample.
    auto dir = std::filesystem::temp_directory_path() / ("quoril-adpcm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string enc = (dir / "a.wav").string(), dec = (dir / "b.wav").string();
    // Needs sox on the path. The first run writes 0.7 seconds of stereo ADPCM, the second turns
    // that same file into 16-bit PCM, so both decoders start from identical blocks.
    std::string cmd = "sox -n -e ms-adpcm -c 2 -r 22050 " + enc + " synth 0.7 sine 300-3000 vol 0.7 && sox " + enc +
        " -e signed-integer -b 16 " + dec;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto adpcm = readAll(enc), pcm = readAll(dec);
    std::filesystem::remove_all(dir);

    sound::MemoryReader a(adpcm), b(pcm);
    auto wa = sound::parseWav(a);
    ASSERT_TRUE(wa) << wa.problem().text();
    auto wb = sound::parseWav(b);
    ASSERT_TRUE(wb) << wb.problem().text();
    ASSERT_EQ(wa->source.tag, sound::kFormatAdpcm);
    // The loop below steps by this chunk, so it must be a whole number of blocks or a step would
    // begin in the middle of one.
    EXPECT_EQ(wa->chunk % wa->source.blockAlign, 0u);
    std::vector<int16_t> ours;
    std::span<const uint8_t> body(adpcm.data() + wa->dataOffset, wa->dataSize);
    // Decoding step by step gives the same samples as one go: no gaps, no repeats.
    for (size_t at = 0; at < body.size(); at += wa->chunk)
        ASSERT_TRUE(sound::decodeAdpcm(wa->adpcm, body.subspan(at, std::min<size_t>(wa->chunk, body.size() - at)), ours));
    // Samples are 2 bytes each, and every block counts with its full length, also the last one.
    EXPECT_EQ(ours.size() * 2, sound::adpcmOutputBytes(wa->adpcm, wa->dataSize / wa->source.blockAlign));
    base::ByteReader ref(std::span<const uint8_t>(pcm.data() + wb->dataOffset, wb->dataSize));
    size_t compared = 0;
    // Compares as far as both go, because whole blocks may hold more samples than the reference
    // file.
    for (size_t i = 0; i < ours.size() && ref.remaining() >= 2; ++i, ++compared)
        ASSERT_EQ(ours[i], static_cast<int16_t>(ref.readUint16LE())) << "sample " << i;
    // Keeps an almost empty comparison from passing: at least 26460 of the roughly 30870 samples
    // in 0.7 seconds must have been compared.
    EXPECT_GT(compared, 0.6 * 22050 * 2);
}

// The published algorithm as plainly as it can be written, for blocks of
// any predictor.
std::vector<int16_t> referenceAdpcm(const sound::AdpcmParams& p, const std::vector<uint8_t>& in)
{
    // Factors in 256ths, indexed by the raw nibble: small steps shrink delta to about 0.9 of
    // itself, while nibble 8, the largest negative step, triples it.
    static const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    std::vector<int16_t> out;
    const int ch = p.channels;
    // A last block that is not complete is left out.
    for (size_t at = 0; at + p.blockAlign <= in.size(); at += p.blockAlign) {
        const uint8_t* d = in.data() + at;
        auto word = [&](int i) { return static_cast<int16_t>(d[i] | (d[i + 1] << 8)); };
        // The sum of two products can reach 2 x 32768 x 32768, or 2^31, one more than a 32-bit int
        // holds, which the coefficient pairs at the limits make possible.
        long c1[2], c2[2], delta[2], s1[2], s2[2];
        // Each header field is stored for all channels before the next field. In stereo the
        // predictors are bytes 0 and 1, the deltas start at 2, the newer samples at 6, the older
        // at 10, and the nibbles at 14, which is 7 x ch.
        for (int c = 0; c < ch; ++c) {
            // The predictor picks a pair from the table without a check, so the caller must keep
            // it below the number of pairs.
            c1[c] = p.coefficients[2 * d[c]];
            c2[c] = p.coefficients[2 * d[c] + 1];
            // The word is signed, so a random header can give a negative delta, which becomes 16.
            delta[c] = std::clamp<long>(word(ch + 2 * c), 16, 1 << 21);
            s1[c] = word(3 * ch + 2 * c);
            s2[c] = word(5 * ch + 2 * c);
        }
        // The older sample s2 comes first in time, so it is put out for all channels before s1.
        for (int c = 0; c < ch; ++c)
            out.push_back(static_cast<int16_t>(s2[c]));
        for (int c = 0; c < ch; ++c)
            out.push_back(static_cast<int16_t>(s1[c]));
        for (int i = 0; i < (p.samplesPerBlock - 2) * ch; ++i) {
            // The high half of each byte comes first; in stereo it belongs to the left channel and
            // the low half to the right.
            int nibble = i % 2 == 0 ? d[7 * ch + i / 2] >> 4 : d[7 * ch + i / 2] & 0x0F;
            int c = ch == 2 ? i % 2 : 0;
            // Division rounds towards zero, so a sum of -300 gives -1 with remainder -44, and the
            // step below makes it -2, as a shift by 8 would.
            long predicted = (s1[c] * c1[c] + s2[c] * c2[c]) / 256;
            if ((s1[c] * c1[c] + s2[c] * c2[c]) % 256 < 0)
                predicted -= 1; // the shift rounds down, also below zero
            // Nibbles 8 to 15 stand for -8 to -1. The result is clamped before it enters the
            // history, so later predictions build on the clamped value.
            long v = std::clamp<long>(predicted + (nibble >= 8 ? nibble - 16 : nibble) * delta[c], -32768, 32767);
            // The old s1 must move to s2 before it is overwritten.
            s2[c] = s1[c];
            s1[c] = v;
            // The floor matters for small steps: 230 x 16 / 256 is 14, which goes back up to 16.
            delta[c] = std::clamp<long>(adaptation[nibble] * delta[c] / 256, 16, 1 << 21);
            out.push_back(static_cast<int16_t>(v));
        }
    }
    return out;
}

TEST(AdpcmDecoder, EveryPredictorDecodesAsThePublishedAlgorithm)
{
    // A fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint16_t channels : {1, 2}) {
        sound::AdpcmParams p;
        p.channels = channels;
        p.blockAlign = channels == 2 ? 70 : 41; // mono: an odd count of samples
        // Two samples come from the header and the rest from nibbles: stereo gives 2 + 56 x 2 / 2
        // = 58 for each channel, mono 2 + 34 x 2 = 70.
        p.samplesPerBlock = 2 + (p.blockAlign - 7 * channels) * 2 / channels;
        // The standard table, then pairs at the limits of 16 bits.
        p.coefficients = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232, -32768, -32768, 32767, 32767};
        std::vector<uint8_t> in(static_cast<size_t>(p.blockAlign) * 90);
        for (auto& b : in)
            b = static_cast<uint8_t>(random());
        // The random bytes would mostly name predictors outside the table, so they are replaced by
        // values from 0 to 8. In stereo, block 4 gets predictors 2 and 4, while block 6 gets 3 for
        // both.
        for (size_t b = 0; b < 90; ++b) {
            // Every predictor for every channel, alike and mixed, in pairs of blocks.
            in[b * p.blockAlign] = static_cast<uint8_t>(b / 2 % 9);
            if (channels == 2)
                in[b * p.blockAlign + 1] = static_cast<uint8_t>(b % 3 == 0 ? b / 2 % 9 : b % 9);
        }
        std::vector<int16_t> ours;
        ASSERT_TRUE(sound::decodeAdpcm(p, in, ours));
        EXPECT_EQ(ours, referenceAdpcm(p, in)) << channels << " channels";
    }
}

TEST(AdpcmDecoder, DamagedBlocksBecomeSilenceOfTheirLength)
{
    auto samples = tools::sineTone({1000, 0.5, 0.1, 22050, 1});
    auto file = tools::adpcmWav(samples, 1, 22050, 256);
    sound::MemoryReader reader(file);
    auto w = sound::parseWav(reader);
    ASSERT_TRUE(w) << w.problem().text();
    std::vector<uint8_t> body(file.begin() + static_cast<std::ptrdiff_t>(w->dataOffset), file.end());
    // 99 lies outside the coefficient table, and byte 256 is the first of the second block.
    body[256] = 99; // the second block's predictor
    std::vector<int16_t> out;
    // The result is false for the damage, yet the output is still filled and checked below.
    EXPECT_FALSE(sound::decodeAdpcm(w->adpcm, body, out));
    size_t per = static_cast<size_t>(w->adpcm.samplesPerBlock);
    // The bad block must keep its full length, or all sound after it would come too early.
    ASSERT_EQ(out.size(), per * (body.size() / 256));
    for (size_t i = per; i < 2 * per; ++i)
        ASSERT_EQ(out[i], 0);
    // The blocks on both sides still sound, because each block carries its own predictor and
    // starting samples.
    EXPECT_NE(out[per / 2], 0);
    EXPECT_NE(out[2 * per + per / 2], 0);
}

TEST(OggDecoder, CutShortOrWithGarbagePagesPlaysWhatIsThere)
{
    auto samples = tools::sineTone({440, 0.5, 4.0, 44100, 2});
    auto file = tools::oggVorbis(samples, 2, 44100);
    ASSERT_FALSE(file.empty());
    // Gives the number of frames, 4 bytes each for 16-bit stereo, or -1 when the file cannot be
    // opened. The loop relies on ended() turning true for damaged files as well.
    auto decodeAll = [](const std::vector<uint8_t>& bytes, std::string& error) -> long {
        sound::MemoryReader reader(bytes);
        sound::OggDecoder d;
        if (!d.open(reader, error))
            return -1;
        std::vector<uint8_t> out;
        while (!d.ended())
            d.decode(35280, out);
        return static_cast<long>(out.size() / 4);
    };
    std::string error;
    EXPECT_EQ(decodeAll(file, error), 4 * 44100) << "exact length, end trimmed";

    auto cut = file;
    // A tone packs into four audio pages of about 4 kB; the cut loses the last two.
    cut.resize(file.size() * 3 / 4);
    long part = decodeAll(cut, error);
    // At least one second must survive, but less than the whole, which shows that the cut really
    // removed sound.
    EXPECT_GT(part, 44100);
    EXPECT_LT(part, 4 * 44100);

    auto garbled = file;
    // Garbage inside the third page: the pages around it still play.
    for (size_t i = file.size() * 5 / 8; i < file.size() * 5 / 8 + 500; ++i)
        garbled[i] = static_cast<uint8_t>(i * 131);
    long survived = decodeAll(garbled, error);
    EXPECT_GT(survived, 2 * 44100);
    // Damage may shift how much the decoder puts out around the gap, so up to 4096 frames beyond
    // the true length are accepted.
    EXPECT_LE(survived, 4 * 44100 + 4096);

    // 60 bytes cannot hold all three Vorbis header packets, so opening must fail and say why.
    std::vector<uint8_t> headerOnly(file.begin(), file.begin() + 60);
    EXPECT_EQ(decodeAll(headerOnly, error), -1);
    EXPECT_FALSE(error.empty());
    std::vector<uint8_t> noise(20000);
    // Neighbouring bytes always differ by 7, so the page mark "OggS" with its double g cannot turn
    // up by chance.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(decodeAll(noise, error), -1);
}

} // namespace
