// Available memory from the kernel's estimate in /proc/meminfo, else the
// free pages sysconf reports.
#include "platform/memory_info.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace quoril::platform {

// Scans for the MemAvailable line and turns its KiB into bytes; if the file won't open or lacks
// that line, free pages times page size stand in.
uint64_t availablePhysicalMemory()
{
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(f);
        if (found)
            return static_cast<uint64_t>(kib) * 1024;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, so both signs are checked before the unsigned casts;
    // otherwise -1 would become a huge size.
    return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

} // namespace quoril::platform
