// Keyframe tracks of sprites: starting, advancing with catch-up, and the
// easing curves of moves and zooms.
#pragma once

#include "graphics/sprite.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quoril::graphics {

inline constexpr double kEasingPi = 3.1415926535;

// Script coordinates wrap in 32 bits like all script arithmetic.
inline int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); }

// Elapsed times are absolute differences of game-clock readings.
inline int32_t elapsedSince(int32_t start, int32_t now)
{
    int64_t e = std::llabs(int64_t(now) - start);
    return e > INT32_MAX ? INT32_MAX : static_cast<int32_t>(e);
}

// Progress 0..1 after e of T milliseconds: eased in, eased out or linear.
inline double easedProgress(int32_t e, int32_t duration, bool easeIn, bool easeOut)
{
    if (duration <= 0)
        return 1.0;
    double f = double(e) / double(duration);
    if (easeIn)
        return 1.0 - std::sin((1.0 - f) * kEasingPi / 2);
    if (easeOut)
        return std::sin(f * kEasingPi / 2);
    return f;
}

// Puts the track at its start: running, before its first entry, from now.
template <typename Track>
void startTrack(Track& track, int32_t now)
{
    track.state = 1;
    track.duration = 0;
    track.index = -1;
    track.start = now;
}

// The start rounded down to a multiple of the table's total duration, so
// sprites with equal cycles run in phase.
template <typename Track>
int32_t synchronisedStart(const Track& track, int32_t now)
{
    int64_t total = track.totalDuration();
    int64_t n = now;
    int64_t r = n % total;
    if (r < 0)
        r += total;
    return static_cast<int32_t>(n - r);
}

// Moves the track on past every entry that `e` has outlived (at most 100,
// or one without catch-up) and returns the time spent in the new entry.
// Zoom tracks keep the easing bits of each entry apart from its duration.
template <typename Track>
int32_t advanceTrack(Track& track, int32_t e, bool catchUp, bool splitEasing)
{
    if (track.count <= 0) {
        track.state = 0;
        return 0;
    }
    for (int step = 0; step < (catchUp ? 100 : 1); ++step) {
        if (track.index != -1)
            track.from = track.table[track.index].value;
        track.index += 1;
        if (track.index >= track.count) {
            track.index = 0;
            track.state = 2;
        }
        int32_t given = track.table[track.index].duration;
        if (given < 0) {
            track.state = 0;
            return 0;
        }
        int32_t previous = track.duration;
        track.duration = splitEasing ? given & kDurationMask : given;
        track.easing = splitEasing ? given & kEasingMask : 0;
        e = static_cast<int32_t>(int64_t(e) - previous);
        if (e < track.duration)
            break;
    }
    return e;
}

} // namespace quoril::graphics
