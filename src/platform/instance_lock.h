// The single-instance lock: held by the first run of a game for its
// lifetime; a second run of the same game finds it taken.
#pragma once

#include <string>

namespace quoril::platform {

class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Takes the lock named `name` (any bytes). False when another process
    // holds it; true also when no lock can be made at all (a run is never
    // refused because the lock folder is unusable).
    virtual bool tryAcquire(const std::string& name) = 0;
    virtual void release() = 0;
};

} // namespace quoril::platform
