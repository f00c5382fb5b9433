// Ogg Vorbis decoding: sync layer, one logical stream, synthesis to PCM.
#include "sound/ogg_decoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace quoril::sound {

// The samples go out in the byte order of the host, which must be the
// little-endian order of the output.
static_assert(std::endian::native == std::endian::little);

namespace {
constexpr size_t kPiece = 4096;
// A header that has not appeared in this many bytes is not coming.
constexpr uint64_t kMaxHeaderBytes = 1u << 20;
// Samples are float x 32767 truncated toward zero and limited to 16 bits,
// interleaved by channel. Written without branches so the compiler turns
// each loop into vector code: the comparisons pick the limit for NaN too.
inline int16_t toSample(float f)
{
    float v = f * 32767.0f;
    v = v > -32768.0f ? v : -32768.0f;
    v = v < 32767.0f ? v : 32767.0f;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

void putFrames(float** pcm, size_t count, int channels, int16_t* out)
{
    if (channels == 2) {
        const float* left = pcm[0];
        const float* right = pcm[1];
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = toSample(left[i]);
            out[2 * i + 1] = toSample(right[i]);
        }
    } else {
        const float* mono = pcm[0];
        for (size_t i = 0; i < count; ++i)
            out[i] = toSample(mono[i]);
    }
}

} // namespace

struct OggDecoder::State {
    ogg_sync_state sync {};
    ogg_stream_state stream {};
    vorbis_info info {};
    vorbis_comment comment {};
    vorbis_dsp_state dsp {};
    vorbis_block block {};
    bool streamInit = false;
    bool synthesisInit = false;
    int serial = 0;

    State()
    {
        ogg_sync_init(&sync);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~State()
    {
        if (synthesisInit) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        if (streamInit)
            ogg_stream_clear(&stream);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_sync_clear(&sync);
    }
};

OggDecoder::OggDecoder() : m_state(std::make_unique<State>()) {}
OggDecoder::~OggDecoder() = default;

bool OggDecoder::readMore()
{
    if (!m_file || m_consumed >= m_file->size())
        return false;
    char* buffer = ogg_sync_buffer(&m_state->sync, kPiece);
    if (!buffer)
        return false;
    size_t n = m_file->readAt(m_consumed, std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer), kPiece));
    if (n == 0)
        return false;
    ogg_sync_wrote(&m_state->sync, static_cast<long>(n));
    m_consumed += n;
    return true;
}

// Takes the next page of our logical stream into the stream layer.
bool OggDecoder::nextPage()
{
    State& s = *m_state;
    while (true) {
        ogg_page page;
        int r = ogg_sync_pageout(&s.sync, &page);
        if (r == 1) {
            if (ogg_page_serialno(&page) != s.serial)
                continue; // another logical stream: not ours
            ogg_stream_pagein(&s.stream, &page);
            return true;
        }
        if (r < 0)
            continue; // garbage skipped; the sync layer resynchronises
        if (!readMore())
            return false;
    }
}

bool OggDecoder::open(SourceReader& file, std::string& error)
{
    m_file = &file;
    State& s = *m_state;
    ogg_page page;
    while (true) {
        int r = ogg_sync_pageout(&s.sync, &page);
        if (r == 1)
            break;
        if (m_consumed > kMaxHeaderBytes || (r == 0 && !readMore())) {
            error = "no Ogg page";
            return false;
        }
    }
    s.serial = ogg_page_serialno(&page);
    ogg_stream_init(&s.stream, s.serial);
    s.streamInit = true;
    ogg_stream_pagein(&s.stream, &page);
    int headers = 0;
    while (headers < 3) {
        ogg_packet packet;
        int r = ogg_stream_packetout(&s.stream, &packet);
        if (r == 1) {
            if (vorbis_synthesis_headerin(&s.info, &s.comment, &packet) != 0) {
                error = "Vorbis header " + std::to_string(headers + 1) + " is damaged";
                return false;
            }
            ++headers;
            continue;
        }
        if (r < 0 || m_consumed > kMaxHeaderBytes || !nextPage()) {
            error = "Vorbis headers missing or cut short";
            return false;
        }
    }
    if (s.info.channels < 1 || s.info.channels > 2 || s.info.rate < 1000 || s.info.rate > 192000) {
        error = std::to_string(s.info.channels) + " channels at " + std::to_string(s.info.rate) + " Hz are not played";
        return false;
    }
    if (vorbis_synthesis_init(&s.dsp, &s.info) != 0) {
        error = "Vorbis synthesis cannot start";
        return false;
    }
    vorbis_block_init(&s.dsp, &s.block);
    s.synthesisInit = true;
    m_format = WaveFormat::pcm(static_cast<uint16_t>(s.info.channels), static_cast<uint32_t>(s.info.rate), 16);
    return true;
}

size_t OggDecoder::decode(size_t bytes, std::vector<uint8_t>& out)
{
    size_t start = out.size();
    out.resize(start + bytes);
    size_t n = decodeInto(std::span<uint8_t>(out.data() + start, bytes));
    out.resize(start + n);
    return n;
}

size_t OggDecoder::decodeInto(std::span<uint8_t> out)
{
    if (!m_state->synthesisInit) {
        m_ended = true;
        return 0;
    }
    State& s = *m_state;
    const int channels = s.info.channels;
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    const size_t wanted = out.size() / frameBytes;
    size_t done = 0;
    // Frames are converted in pieces of a small buffer, then copied out: the
    // output need not be aligned for 16-bit samples.
    int16_t piece[2048];
    const size_t pieceFrames = std::size(piece) / static_cast<size_t>(channels);
    while (done < wanted && !m_ended) {
        float** pcm = nullptr;
        int frames = vorbis_synthesis_pcmout(&s.dsp, &pcm);
        if (frames > 0) {
            // Only the frames taken are consumed; the rest stay with the
            // decoder for the next request.
            size_t take = std::min({static_cast<size_t>(frames), wanted - done, pieceFrames});
            float* planes[2] = {pcm[0], pcm[channels - 1]};
            putFrames(planes, take, channels, piece);
            std::memcpy(out.data() + done * frameBytes, piece, take * frameBytes);
            done += take;
            vorbis_synthesis_read(&s.dsp, static_cast<int>(take));
            continue;
        }
        ogg_packet packet;
        int r = ogg_stream_packetout(&s.stream, &packet);
        if (r == 1) {
            if (vorbis_synthesis(&s.block, &packet) == 0)
                vorbis_synthesis_blockin(&s.dsp, &s.block);
            continue;
        }
        if (r < 0)
            continue; // a hole in the data: go on with the next packet
        // The last page has given its packets, or the file ends here.
        if (s.stream.e_o_s || !nextPage())
            m_ended = true;
    }
    return done * frameBytes;
}

} // namespace quoril::sound
