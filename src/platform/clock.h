// Time sources: the real millisecond clock that game time is built on, and
// the local calendar time for log stamps and date texts.
#pragma once

#include <cstdint>

namespace quoril::platform {

struct LocalTime {
    int year = 0;   // four digits
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; only differences matter. Wraps like a 32-bit
    // counter would, because game time is signed 32-bit.
    virtual uint32_t realMs() = 0;
    // Gives up the processor for about `ms` milliseconds (0: just yields).
    virtual void sleepMs(int ms) = 0;
    virtual LocalTime localTime() = 0;
};

// A file's last-write time (100-ns units since 1601-01-01, as FileInfo
// holds it) in local calendar time.
LocalTime localTimeOfFileTime(uint64_t fileTime);

} // namespace quoril::platform
