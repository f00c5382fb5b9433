// Ogg Vorbis decoding: sync layer, one logical stream, synthesis to PCM.
#include "sound/ogg_decoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>

namespace quoril::sound {

namespace {
constexpr size_t kPiece = 4096;
// A header that has not appeared in this many bytes is not coming.
constexpr uint64_t kMaxHeaderBytes = 1u << 20;
// Samples are float x 32767 truncated toward zero and limited to 16 bits,
// interleaved by channel, little-endian.
void putFrames(float** pcm, size_t from, size_t count, int channels, uint8_t* out)
{
    for (size_t i = from; i < from + count; ++i) {
        for (int c = 0; c < channels; ++c) {
            float v = pcm[c][i] * 32767.0f;
            if (!(v >= -32768.0f)) // also NaN
                v = -32768.0f;
            if (v > 32767.0f)
                v = 32767.0f;
            int32_t q = static_cast<int32_t>(v);
            *out++ = static_cast<uint8_t>(q & 0xFF);
            *out++ = static_cast<uint8_t>((q >> 8) & 0xFF);
        }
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
    size_t take = std::min(bytes, m_kept.size());
    out.insert(out.end(), m_kept.begin(), m_kept.begin() + static_cast<std::ptrdiff_t>(take));
    m_kept.erase(m_kept.begin(), m_kept.begin() + static_cast<std::ptrdiff_t>(take));
    if (!m_state->synthesisInit) {
        m_ended = true;
        return out.size() - start;
    }
    State& s = *m_state;
    const int channels = s.info.channels;
    while (out.size() - start < bytes && !m_ended) {
        float** pcm = nullptr;
        int frames = vorbis_synthesis_pcmout(&s.dsp, &pcm);
        if (frames > 0) {
            // Whole frames go out while the request lasts; the rest is kept.
            const size_t frameBytes = static_cast<size_t>(channels) * 2;
            size_t room = (bytes - (out.size() - start)) / frameBytes;
            size_t toOut = std::min(static_cast<size_t>(frames), room);
            size_t at = out.size();
            out.resize(at + toOut * frameBytes);
            putFrames(pcm, 0, toOut, channels, out.data() + at);
            if (toOut < static_cast<size_t>(frames)) {
                size_t kept = m_kept.size();
                m_kept.resize(kept + (frames - toOut) * frameBytes);
                putFrames(pcm, toOut, frames - toOut, channels, m_kept.data() + kept);
            }
            vorbis_synthesis_read(&s.dsp, frames);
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
    return out.size() - start;
}

} // namespace quoril::sound
