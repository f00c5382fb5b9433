// What the scheduling cycle does with the time left at its end. The shell
// provides it (a fixed-step clock advances instead of sleeping); the engine
// hands it to the scheduler.
#pragma once

#include <cstdint>

namespace quoril::runtime {

class Idler {
public:
    virtual ~Idler() = default;

    // The cycle may idle `ms` milliseconds (0 while skipping or while a
    // thread runs). Returns true when it took care of the time; false lets
    // the cycle sleep on the platform clock, as the default does.
    virtual bool idle(int32_t ms) { return false; }
};

} // namespace quoril::runtime
