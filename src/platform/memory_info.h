// How much physical memory the system can hand out now, for sizing caches.
#pragma once

#include <cstdint>

namespace quoril::platform {

// Bytes of physical memory available without swapping (the kernel's
// estimate), or 0 when the system does not say.
uint64_t availablePhysicalMemory();

} // namespace quoril::platform
