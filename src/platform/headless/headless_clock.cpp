// Stepped or real headless clock.
#include "platform/headless/headless_clock.h"

#include "platform/posix/steady_clock.h"

namespace quoril::platform {

// Whether m_real exists settles how the clock behaves: with it, reading and sleeping go to the
// steady clock and m_now is ignored; without it, realMs() returns m_now and sleeping returns at
// once.
HeadlessClock::HeadlessClock(Mode mode) : m_mode(mode)
{
    if (mode == Mode::Real)
        m_real = std::make_unique<SteadyClock>();
}

HeadlessClock::~HeadlessClock() = default;

uint32_t HeadlessClock::realMs() { return m_real ? m_real->realMs() : m_now; }

void HeadlessClock::sleepMs(int ms)
{
    if (m_real)
        m_real->sleepMs(ms);
}

LocalTime HeadlessClock::localTime() { return m_hasFixedLocal ? m_fixedLocal : systemLocalTime(); }

} // namespace quoril::platform
