// The real clock: std::chrono::steady_clock and the local calendar.
#pragma once

#include "platform/clock.h"

namespace quoril::platform {

class SteadyClock final : public Clock {
public:
    SteadyClock();
    uint32_t realMs() override;
    void sleepMs(int ms) override;
    LocalTime localTime() override;

private:
    long long m_startNs;
};

// Calendar time of the system clock, shared by the real and headless clocks.
LocalTime systemLocalTime();

} // namespace quoril::platform
