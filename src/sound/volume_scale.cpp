// The volume scale.
#include "sound/volume_scale.h"

#include <algorithm>
#include <cmath>

namespace quoril::sound {

// Turns per-mille volumes into attenuations and these into linear gains; stereoGain adds the pan
// to one side before both go through gainFromAttenuation.
int32_t attenuationFromVolume(int32_t perMille)
{
    if (perMille <= 0)
        return kSilentAttenuation;
    // 500 gives -602.06, cut to -602; volumes above 1000 come out positive and are clamped to 0.
    double a = std::trunc(2000.0 * std::log10(perMille / 1000.0));
    return static_cast<int32_t>(std::clamp(a, static_cast<double>(kSilentAttenuation), 0.0));
}

float gainFromAttenuation(int32_t hundredthsDb)
{
    if (hundredthsDb <= kSilentAttenuation)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

StereoGain stereoGain(int32_t attenuation, int32_t pan)
{
    pan = std::clamp(pan, -kPanRange, kPanRange);
    // A pan of 602 at attenuation 0 puts the left at -602, a gain of about 0.5.
    int32_t left = attenuation - std::max(pan, 0);
    int32_t right = attenuation - std::max(-pan, 0);
    return {gainFromAttenuation(left), gainFromAttenuation(right)};
}

} // namespace quoril::sound
