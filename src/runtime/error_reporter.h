// Script error reports, warnings, the debug log, the message boxes of the
// runtime and the clipboard copy of reports.
#pragma once

#include "base/message_format.h"
#include "base/reports.h"
#include "base/service_slot.h"
#include "platform/platform.h"
#include "runtime/report_context.h"
#include "runtime/report_window.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::runtime {

// The services the reports use: the runtime's context (call chain, skip
// modes, watch) and the shell's window. Each does nothing until set.
struct ReportServices {
    base::ServiceSlot<ReportContext> context;
    base::ServiceSlot<ReportWindow> window;
};

class ErrorReporter final : public base::Reports {
public:
    explicit ErrorReporter(platform::Platform& platform) : m_platform(platform) {}

    ReportServices& services() { return m_services; }
    ReportContext& context() { return m_services.context.get(); }
    ReportWindow& window() { return m_services.window.get(); }
    // In release mode script errors, warnings and the debug log are silent.
    void setReleaseMode(bool on) { m_releaseMode = on; }
    bool releaseMode() const { return m_releaseMode; }
    // Folder (UTF-8) of "debugout.log"; empty: the current folder.
    void setLogFolder(std::string folder) { m_logFolder = std::move(folder); }
    // Whether the developer option "AutoOpenErrorLine" is set.
    void setAutoOpenErrorLine(bool on) { m_autoOpenErrorLine = on; }
    // Receives every debug-log line (stamp included, without the line end)
    // in UTF-8 as it is written, e.g. to echo it on a terminal. Lines are
    // echoed even when the log file cannot be opened; release mode, which
    // writes no log, echoes nothing.
    void setLogEcho(std::function<void(const std::string& utf8Line)> echo) { m_echo = std::move(echo); }

    // The script error report: call chain prefix, debug log, Retry/Cancel
    // box. Returns after Retry (and where Cancel cannot end the program).
    void ScriptError(std::string_view format, std::initializer_list<base::FormatArg> args = {});
    // The same text, to the debug log only.
    void ScriptWarning(std::string_view format, std::initializer_list<base::FormatArg> args = {});
    // Appends one stamped line (CP932) to the debug log.
    void DebugLog(std::string_view text);

    // The call-chain format for the current thread (or the bare format).
    std::string chainFormat(std::string_view format) const;

    // Message boxes (CP932 texts; caption: the window title).
    bool RetryBox(std::string_view text);
    void ErrorBox(std::string_view text);
    void WarningBox(std::string_view text);
    void InfoBox(std::string_view text);
    bool AskBox(std::string_view text, std::string_view caption = {});
    // A box chosen by the script's message-box calls: returns the answer.
    platform::BoxAnswer showBox(std::string_view text, platform::BoxIcon icon, platform::BoxButtons buttons);

    // The plain copy replaces the clipboard text and arms the append flag;
    // the report copy appends to it once when armed.
    void copyPlain(std::string_view text);
    void copyReport(std::string_view text);

    // base::Reports for the lower subsystems.
    bool askRetry(std::string_view text) override { return RetryBox(text); }
    void reportError(std::string_view text) override { ErrorBox(text); }
    void reportNotice(std::string_view text) override { InfoBox(text); }
    void reportFatal(std::string_view text, int exitCode) override;
    void logLine(std::string_view text) override { DebugLog(text); }

    // Ends the program after Cancel or a fatal report through the window's
    // exit; returns only where nothing ends it.
    void endProgram();

private:
    std::string caption() const;
    std::string logPath() const;

    platform::Platform& m_platform;
    ReportServices m_services;
    bool m_releaseMode = false;
    bool m_autoOpenErrorLine = false;
    bool m_appendArmed = false;
    std::string m_logFolder;
    std::function<void(const std::string&)> m_echo;
};

} // namespace quoril::runtime
