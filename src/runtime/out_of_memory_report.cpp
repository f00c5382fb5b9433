// The new-handler behind the out-of-memory box.
#include "runtime/out_of_memory_report.h"

#include "platform/dialogs.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace quoril::runtime {

namespace {

// Memory given back to the allocator just before the box is shown.
constexpr size_t kReserveBytes = 256 * 1024;

// The one report std::new_handler can reach (see the header).
std::atomic<OutOfMemoryReport*>& installedReport()
{
    static std::atomic<OutOfMemoryReport*> report {nullptr};
    return report;
}

} // namespace

std::string OutOfMemoryReport::message() { return "メモリ容量が不足しています。処理を中断します。"; }
std::string OutOfMemoryReport::caption() { return "malloc"; }

OutOfMemoryReport::OutOfMemoryReport(platform::Dialogs& dialogs)
    : m_dialogs(dialogs), m_message(message()), m_caption(caption()), m_reserve(std::malloc(kReserveBytes))
{
    m_previousReport = installedReport().exchange(this);
    m_previous = std::set_new_handler(&OutOfMemoryReport::handler);
}

OutOfMemoryReport::~OutOfMemoryReport()
{
    std::set_new_handler(m_previous);
    installedReport().store(m_previousReport);
    std::free(m_reserve);
}

void OutOfMemoryReport::handler()
{
    OutOfMemoryReport* report = installedReport().load();
    if (report && !report->m_showing) {
        report->m_showing = true;
        std::free(report->m_reserve);
        report->m_reserve = nullptr;
        report->m_dialogs.messageBox(report->m_message, report->m_caption, platform::BoxIcon::Error,
            platform::BoxButtons::Ok);
    }
    std::_Exit(kOutOfMemoryExitCode);
}

} // namespace quoril::runtime
