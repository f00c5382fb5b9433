// The out-of-memory report: a new-handler that shows
// "メモリ容量が不足しています。処理を中断します。" and ends the program.
#pragma once

#include <string>

namespace quoril::platform {
class Dialogs;
}

namespace quoril::runtime {

// Exit status of a program stopped by the report.
inline constexpr int kOutOfMemoryExitCode = 255;

// Installed by the shell for the lifetime of this object: every failed
// operator new, and base::outOfMemory(), then shows the box through
// `dialogs` (error icon, caption "malloc") and ends the process at once
// with kOutOfMemoryExitCode. The texts are prepared and a reserve block is
// held beforehand, so the box itself can still allocate: the reserve is
// given back just before it is shown. A failure while the box is up ends the
// process without a second box.
//
// std::new_handler carries no context, so the installed report is reached
// through one process-wide pointer: installing a second report replaces the
// first, and destroying the installed one restores the previous handler.
class OutOfMemoryReport {
public:
    explicit OutOfMemoryReport(platform::Dialogs& dialogs);
    ~OutOfMemoryReport();
    OutOfMemoryReport(const OutOfMemoryReport&) = delete;
    OutOfMemoryReport& operator=(const OutOfMemoryReport&) = delete;

    // The box text and caption (UTF-8).
    static std::string message();
    static std::string caption();

private:
    [[noreturn]] static void handler();

    platform::Dialogs& m_dialogs;
    std::string m_message;
    std::string m_caption;
    void* m_reserve = nullptr;
    bool m_showing = false;
    void (*m_previous)() = nullptr;
    OutOfMemoryReport* m_previousReport = nullptr;
};

} // namespace quoril::runtime
