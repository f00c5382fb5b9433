// The one random generator of the mahjong module: the wall's shuffles, the
// computer players' and the deals' choices all draw from it, so that a
// seeded game replays exactly.
#pragma once

#include <cstdint>

namespace quoril::mahjong {

class MahjongRandom {
public:
    explicit MahjongRandom(uint64_t seed = 1) { reseed(seed); }

    void reseed(uint64_t seed) { m_state = seed; }

    // A number 0 .. 2^31 - 1 (splitmix64, upper bits).
    int32_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<int32_t>(z >> 33);
    }
    // "random mod n" for n >= 1; 0 for n <= 0.
    int32_t below(int32_t n) { return n > 0 ? next() % n : 0; }
    // True with probability num / den.
    bool chance(int32_t num, int32_t den) { return below(den) < num; }

private:
    uint64_t m_state;
};

} // namespace quoril::mahjong
