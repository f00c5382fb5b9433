// Real milliseconds since construction plus a fixed start of 1, so that 0
// never appears as a valid real time (several fields use 0 for "none").
#include "platform/posix/steady_clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace quoril::platform {

SteadyClock::SteadyClock()
    : m_startNs(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count())
{
}

uint32_t SteadyClock::realMs()
{
    long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return static_cast<uint32_t>((now - m_startNs) / 1000000 + 1);
}

void SteadyClock::sleepMs(int ms)
{
    if (ms <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime SteadyClock::localTime() { return systemLocalTime(); }

LocalTime systemLocalTime()
{
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime localTimeOfFileTime(uint64_t fileTime)
{
    constexpr uint64_t kEpochOffset = 116444736000000000ull; // 1601 to 1970 in 100-ns units
    std::time_t t = fileTime > kEpochOffset ? static_cast<std::time_t>((fileTime - kEpochOffset) / 10000000ull) : 0;
    std::tm tm {};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace quoril::platform
