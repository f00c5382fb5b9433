// How lower subsystems ask the user about failures. The runtime's error
// reporting implements this (message boxes, clipboard, release mode); tests
// and tools implement it to record or print.
#pragma once

#include <string_view>

namespace quoril::base {

class Reports {
public:
    virtual ~Reports() = default;

    // Retry/Cancel error box (CP932 text). Returns true for Retry. Cancel ends
    // the program; where a program cannot be ended from here (tools, tests)
    // it returns false and the caller gives up with its failure result.
    virtual bool askRetry(std::string_view text) = 0;

    // Error box with OK; shown in release mode too.
    virtual void reportError(std::string_view text) = 0;

    // Information box with OK (notices such as the archive cache's).
    virtual void reportNotice(std::string_view text) = 0;

    // Error box, then the program ends with `exitCode`. Returns only where
    // the program cannot be ended; the caller then fails safely.
    virtual void reportFatal(std::string_view text, int exitCode) = 0;

    // One line for the debug log (CP932), for what the user need not be
    // asked about but a game's author wants to know (a data folder entry
    // that was skipped). Nothing where there is no log.
    virtual void logLine(std::string_view text) {}
};

} // namespace quoril::base
