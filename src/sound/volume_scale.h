// The volume scale: per-mille volumes to attenuation in hundredths of a
// decibel, and attenuations to linear gains for the mixer.
#pragma once

#include <cstdint>

namespace quoril::sound {

inline constexpr int32_t kSilentAttenuation = -10000; // -100 dB: nothing is heard
inline constexpr int32_t kPanRange = 10000;

// trunc(2000 * log10(v / 1000)) clamped to -10000..0; v <= 0 gives -10000.
int32_t attenuationFromVolume(int32_t perMille);
// 10^(A / 2000); exactly 0 at -10000 and below.
float gainFromAttenuation(int32_t hundredthsDb);

struct StereoGain {
    float left = 0;
    float right = 0;
};
// The gains of both sides: the attenuation, and on top of it the pan's on
// the far side (a positive pan lowers the left side, a negative the right;
// +-10000 silences that side).
StereoGain stereoGain(int32_t attenuation, int32_t pan);

} // namespace quoril::sound
