// One looping buffer of the software mixer: PCM bytes the stream thread
// writes ahead of the play position, with volume, pan and frequency.
#pragma once

#include "sound/volume_scale.h"
#include "sound/wave_format.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quoril::sound {

// Every member is used under the mixer's device lock: the stream thread
// writes and sets, the mixer reads while it renders.
//
// Unlike a card's looping buffer, the mixer never plays bytes that were not
// written since they last played: when the writer falls behind, the buffer
// waits in silence instead of repeating stale audio. Gain changes, starts,
// pauses and stops ramp over a few milliseconds so the waveform never jumps.
class MixBuffer {
public:
    // `format` is 8- or 16-bit PCM with one or two channels.
    MixBuffer(uint32_t bytes, const WaveFormat& format);

    uint32_t size() const { return static_cast<uint32_t>(m_data.size()); }
    const WaveFormat& format() const { return m_format; }

    // Writes at a byte position (wrapping at the end); the written bytes
    // become the ones to play after those queued before.
    void write(uint32_t position, std::span<const uint8_t> bytes);
    // The byte position of the next frame to play.
    uint32_t playPosition() const { return m_frame * m_format.blockAlign; }
    // Bytes written but not yet played.
    uint32_t queuedBytes() const { return m_queuedFrames * m_format.blockAlign; }

    void play();  // from the current position, looping
    void stop();  // ramps out, then holds its position
    bool playing() const { return m_playing; }
    // Volume as attenuation in hundredths of dB (-10000..0).
    void setAttenuation(int32_t a);
    int32_t attenuation() const { return m_attenuation; }
    void setPan(int32_t pan);
    // Playback rate in Hz; 0 restores the format's rate.
    void setFrequency(uint32_t hz);
    // Ramps out and is then finished; the mixer drops it.
    void release();
    bool finished() const { return m_finished; }

    // Adds `frames` output frames (stereo, at the device rate) into `mix`.
    void mixInto(float* mix, size_t frames);

private:
    void retarget();
    // 16-bit frames at the device rate with a steady gain.
    void mixPlain(float* mix, size_t frames);
    // 16-bit frames at another rate with a steady gain, interpolated, while
    // more than one frame is queued; returns the output frames made.
    template <int Channels>
    size_t mixResampled(float* mix, size_t frames);
    // One output frame by the general path (interpolation, ramps); false
    // when a stop ramp ended the buffer's play.
    bool mixOne(float* mix);
    float sample(uint32_t frame, int channel) const;

    std::vector<uint8_t> m_data;
    WaveFormat m_format;
    uint32_t m_frames;           // frames the buffer holds
    uint32_t m_frame = 0;        // next frame to play
    uint32_t m_fraction = 0;     // position between m_frame and the next, of 2^32
    uint32_t m_queuedFrames = 0; // written frames from m_frame on
    uint32_t m_writeEnd = 0;     // frame after the last written one
    uint64_t m_step = 0;         // source frames per output frame, 32.32 fixed point
    int32_t m_attenuation = 0;
    int32_t m_pan = 0;
    bool m_playing = false;
    bool m_stopping = false;
    bool m_releasing = false;
    bool m_finished = false;
    StereoGain m_gain;   // now
    StereoGain m_target; // where the ramp goes
    StereoGain m_delta;  // per output frame while ramping
    int m_rampLeft = 0;  // output frames left in the ramp
};

} // namespace quoril::sound
