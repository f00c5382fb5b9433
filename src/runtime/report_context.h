// What the error reports ask of the script runtime: where the scripts are
// (the call chain), and what to switch off or show again before a box. The
// runtime provides it to its error reporter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quoril::runtime {

// One entry of a call chain: the object holding a frame's position, and the
// frame's line.
struct ChainEntry {
    std::string objectName; // empty when no object holds the position
    int32_t line = 0;
};

// The defaults are the answers of a reporter without scripts: no chain,
// nothing to switch off.
class ReportContext {
public:
    virtual ~ReportContext() = default;

    // Frames 0..depth of the current thread, outermost first.
    virtual std::vector<ChainEntry> callChain() { return {}; }
    // Every skip and auto mode off, so the player sees the report.
    virtual void skipModesOff() {}
    // The developer's variable watch shown again.
    virtual void refreshWatch() {}
};

} // namespace quoril::runtime
