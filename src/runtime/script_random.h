// The scripts' pseudo-random generator: the C standard's example generator,
// giving 0..32767 as the C library's rand() does, one per runtime.
#pragma once

#include <cstdint>

namespace quoril::runtime {

class ScriptRandom {
public:
    static constexpr int32_t kMax = 32767;

    explicit ScriptRandom(uint32_t seed) : m_state(seed) {}

    // The next number, 0..32767.
    int32_t next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFFu);
    }

    // A float in [0, 1): r / 32767 with r drawn again while it is 32767.
    float nextUnit()
    {
        int32_t r;
        do
            r = next();
        while (r == kMax);
        return static_cast<float>(r / static_cast<double>(kMax));
    }

private:
    uint32_t m_state;
};

} // namespace quoril::runtime
