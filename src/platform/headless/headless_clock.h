// A clock that tests step by hand, or that follows real time but can be
// scaled; sleeping either advances the stepped time or really sleeps.
#pragma once

#include "platform/clock.h"

#include <memory>

namespace quoril::platform {

class HeadlessClock final : public Clock {
public:
    enum class Mode {
        Stepped, // time moves only by advance(); sleepMs does nothing
        Real,    // real time; sleepMs really sleeps
    };
    explicit HeadlessClock(Mode mode = Mode::Stepped);
    ~HeadlessClock() override;

    uint32_t realMs() override;
    void sleepMs(int ms) override;
    LocalTime localTime() override;

    // Stepped mode: moves the clock forward.
    void advance(uint32_t ms) { m_now += ms; }
    void set(uint32_t ms) { m_now = ms; }
    // Fixes the calendar time returned by localTime() (for log stamps).
    void setLocalTime(const LocalTime& t)
    {
        m_fixedLocal = t;
        m_hasFixedLocal = true;
    }
    Mode mode() const { return m_mode; }

private:
    Mode m_mode;
    uint32_t m_now = 1;
    LocalTime m_fixedLocal;
    bool m_hasFixedLocal = false;
    std::unique_ptr<Clock> m_real;
};

} // namespace quoril::platform
