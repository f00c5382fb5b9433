// Mixing one looping buffer: linear interpolation for the rate, gain ramps.
#include "sound/mix_buffer.h"

#include "platform/audio_sink.h"

#include <algorithm>
#include <cstring>

namespace quoril::sound {

namespace {
// Keeps a ring of PCM bytes that write() fills and mixInto() drains into a float mix, adding to
// what is already there. The queued frame count ties the two together: write() recomputes it, the
// mixing paths lower it, and at zero the position waits. Control calls only change state and aim a
// gain ramp through retarget(); the ramp advances in mixOne(), so a stop or release takes effect
// only as output is rendered. mixInto() picks the cheapest path that fits and leaves ramps, 8-bit
// data and the last queued frame to mixOne().
constexpr int kRampFrames = 220; // 5 ms at 44.1 kHz
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 200000;
} // namespace

// Unsigned 8-bit PCM has its zero level at 0x80, so a fresh buffer is silent in either format.
MixBuffer::MixBuffer(uint32_t bytes, const WaveFormat& format)
    : m_data(bytes, format.bits == 8 ? 0x80 : 0), m_format(format), m_frames(bytes / format.blockAlign)
{
    // Gives m_step the format's own rate; left at zero, the position would never advance.
    setFrequency(0);
}

void MixBuffer::write(uint32_t position, std::span<const uint8_t> bytes)
{
    if (bytes.empty() || m_data.empty())
        return;
    // The copy wraps at most once, so a block must be no longer than the buffer.
    position %= size();
    size_t first = std::min<size_t>(bytes.size(), size() - position);
    std::memcpy(m_data.data() + position, bytes.data(), first);
    if (first < bytes.size())
        std::memcpy(m_data.data(), bytes.data() + first, bytes.size() - first);
    uint32_t end = static_cast<uint32_t>((position + bytes.size()) % size()) / m_format.blockAlign;
    m_writeEnd = end;
    // What lies between the play position and the end of this write plays
    // next; a buffer written full counts as full, never as empty.
    uint32_t queued = (end + m_frames - m_frame) % m_frames;
    // With 1000 frames, play position 900 and a write ending at 100, (100 + 1000 - 900) % 1000
    // gives 200 queued. A result of 0 is taken as 1000.
    m_queuedFrames = queued == 0 ? m_frames : queued;
}

void MixBuffer::play()
{
    if (m_playing && !m_stopping)
        return;
    // A start from rest fades in from silence. A play() during a stop ramp keeps the current gain
    // and turns back from there without a jump.
    if (!m_playing)
        m_gain = {};
    m_playing = true;
    m_stopping = false;
    retarget();
}

void MixBuffer::stop()
{
    if (!m_playing)
        return;
    m_stopping = true;
    retarget();
}

void MixBuffer::setAttenuation(int32_t a)
{
    m_attenuation = std::clamp(a, kSilentAttenuation, 0);
    retarget();
}

void MixBuffer::setPan(int32_t pan)
{
    m_pan = std::clamp(pan, -kPanRange, kPanRange);
    retarget();
}

void MixBuffer::setFrequency(uint32_t hz)
{
    if (hz == 0)
        hz = m_format.rate;
    hz = std::clamp(hz, kMinFrequency, kMaxFrequency);
    // 32.32 fixed point: 22050 Hz on a 44100 Hz device gives 2^31, half a source frame per output
    // frame. The shift needs the 64-bit cast.
    m_step = (static_cast<uint64_t>(hz) << 32) / platform::kAudioRate;
}

void MixBuffer::release()
{
    m_releasing = true;
    // mixInto() skips a stopped buffer, so no ramp would ever run to mark it finished; it is done
    // at once.
    if (!m_playing) {
        m_finished = true;
        return;
    }
    m_stopping = true;
    retarget();
}

void MixBuffer::retarget()
{
    StereoGain target = m_stopping ? StereoGain {} : stereoGain(m_attenuation, m_pan);
    if (!m_playing) {
        m_target = target;
        return;
    }
    m_target = target;
    m_rampLeft = kRampFrames;
    // Starts from the gain reached so far, so a change in mid-ramp bends the curve instead of
    // jumping. Going from 0.44 to 0 takes 0.002 off per frame.
    m_delta = {(m_target.left - m_gain.left) / kRampFrames, (m_target.right - m_gain.right) / kRampFrames};
}

float MixBuffer::sample(uint32_t frame, int channel) const
{
    size_t at = static_cast<size_t>(frame) * m_format.blockAlign;
    if (m_format.channels == 2)
        at += static_cast<size_t>(channel) * (m_format.bits / 8);
    // Centres the byte and scales it to the 16-bit range: 128 becomes 0 and 255 becomes 32512.
    if (m_format.bits == 8)
        return (static_cast<int>(m_data[at]) - 128) * 256.0f;
    return static_cast<float>(static_cast<int16_t>(m_data[at] | (m_data[at + 1] << 8)));
}

void MixBuffer::mixInto(float* mix, size_t frames)
{
    if (!m_playing || m_finished)
        return;
    size_t i = 0;
    while (i < frames) {
        // The common case in one tight loop: 16-bit data at the device rate,
        // no ramp running, as many frames as are queued up to the wrap.
        if (m_rampLeft == 0 && m_step == (uint64_t {1} << 32) && m_fraction == 0 && m_format.bits == 16 &&
            m_queuedFrames > 0) {
            // Stopping at the wrap lets mixPlain() read straight through memory; the loop then
            // carries on from frame 0.
            size_t n = std::min<size_t>({frames - i, m_queuedFrames, m_frames - m_frame});
            mixPlain(mix + 2 * i, n);
            i += n;
            continue;
        }
        // Another rate (a 22050 Hz voice, a changed frequency): the same
        // interpolation as below without its per-frame checks.
        if (m_rampLeft == 0 && m_format.bits == 16 && m_queuedFrames > 1) {
            size_t n = m_format.channels == 2 ? mixResampled<2>(mix + 2 * i, frames - i)
                                              : mixResampled<1>(mix + 2 * i, frames - i);
            if (n > 0) {
                i += n;
                continue;
            }
        }
        // False means a stop ramp has ended; the rest of the mix keeps what other buffers added.
        if (!mixOne(mix + 2 * i))
            return;
        ++i;
    }
}

void MixBuffer::mixPlain(float* mix, size_t n)
{
    const uint8_t* d = m_data.data() + static_cast<size_t>(m_frame) * m_format.blockAlign;
    const float gl = m_gain.left;
    const float gr = m_gain.right;
    if (m_format.channels == 2) {
        for (size_t j = 0; j < n; ++j, d += 4) {
            mix[2 * j] += static_cast<float>(static_cast<int16_t>(d[0] | (d[1] << 8))) * gl;
            mix[2 * j + 1] += static_cast<float>(static_cast<int16_t>(d[2] | (d[3] << 8))) * gr;
        }
    } else {
        for (size_t j = 0; j < n; ++j, d += 2) {
            float v = static_cast<float>(static_cast<int16_t>(d[0] | (d[1] << 8)));
            mix[2 * j] += v * gl;
            mix[2 * j + 1] += v * gr;
        }
    }
    m_queuedFrames -= static_cast<uint32_t>(n);
    m_frame = static_cast<uint32_t>((m_frame + n) % m_frames);
}

template <int Channels>
size_t MixBuffer::mixResampled(float* mix, size_t n)
{
    const float gl = m_gain.left;
    const float gr = m_gain.right;
    size_t j = 0;
    // Interpolation reads the following frame, which is valid only while at least two are queued.
    for (; j < n && m_queuedFrames > 1; ++j) {
        const uint32_t next = m_frame + 1 == m_frames ? 0 : m_frame + 1;
        auto at = [&](uint32_t frame, int channel) {
            int16_t v;
            std::memcpy(&v, m_data.data() + static_cast<size_t>(frame) * m_format.blockAlign + 2 * channel, 2);
            return static_cast<float>(v);
        };
        const float t = static_cast<float>(m_fraction) * (1.0f / 4294967296.0f);
        const float l0 = at(m_frame, 0);
        const float l = l0 + (at(next, 0) - l0) * t;
        float r = l;
        if constexpr (Channels == 2) {
            const float r0 = at(m_frame, 1);
            r = r0 + (at(next, 1) - r0) * t;
        }
        mix[2 * j] += l * gl;
        mix[2 * j + 1] += r * gr;
        // The upper 32 bits are whole frames to move, the lower 32 the new fraction. At half rate,
        // 2^31 + 2^31 moves one frame and leaves 0.
        const uint64_t advanced = static_cast<uint64_t>(m_fraction) + m_step;
        m_fraction = static_cast<uint32_t>(advanced);
        uint32_t whole = static_cast<uint32_t>(advanced >> 32);
        // A large step must not pass the written data: with 2 frames queued and a step of 3, the
        // position moves 2 and waits at the write end.
        if (whole >= m_queuedFrames) {
            whole = m_queuedFrames;
            m_fraction = 0;
        }
        m_queuedFrames -= whole;
        m_frame += whole;
        if (m_frame >= m_frames)
            m_frame -= m_frames;
    }
    return j;
}

bool MixBuffer::mixOne(float* mix)
{
    const int right = m_format.channels == 2 ? 1 : 0;
    // Ramps advance before the queue is checked, so a stop or release completes even when the
    // writer has run dry.
    if (m_rampLeft > 0) {
        m_gain.left += m_delta.left;
        m_gain.right += m_delta.right;
        if (--m_rampLeft == 0) {
            // Lands exactly on the target, dropping the rounding error of the repeated additions.
            m_gain = m_target;
            if (m_stopping) {
                m_playing = false;
                m_stopping = false;
                if (m_releasing)
                    m_finished = true;
                return false;
            }
        }
    }
    if (m_queuedFrames == 0)
        return true; // the writer is behind: silence until it catches up
    uint32_t next = m_frame + 1 == m_frames ? 0 : m_frame + 1;
    // The last queued frame is held without interpolation, because the one after it may be stale.
    bool haveNext = m_queuedFrames > 1;
    float t = static_cast<float>(m_fraction) * (1.0f / 4294967296.0f);
    float l0 = sample(m_frame, 0);
    float r0 = sample(m_frame, right);
    float l = haveNext ? l0 + (sample(next, 0) - l0) * t : l0;
    float r = haveNext ? r0 + (sample(next, right) - r0) * t : r0;
    mix[0] += l * m_gain.left;
    mix[1] += r * m_gain.right;
    uint64_t advanced = static_cast<uint64_t>(m_fraction) + m_step;
    m_fraction = static_cast<uint32_t>(advanced);
    uint32_t whole = static_cast<uint32_t>(advanced >> 32);
    if (whole >= m_queuedFrames) {
        whole = m_queuedFrames;
        m_fraction = 0;
    }
    m_queuedFrames -= whole;
    m_frame = (m_frame + whole) % m_frames;
    return true;
}

} // namespace quoril::sound
