// Error reports with the call chain, the debug log and the boxes.
#include "runtime/error_reporter.h"

#include "base/cp932.h"
#include "base/sjis_text.h"

#include <cstdio>

namespace quoril::runtime {

using base::FormatArg;
using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

namespace {

// Counted in CP932 bytes, before the conversion to UTF-8, so the clipboard text itself can be
// longer.
constexpr size_t kClipboardLimit = 4096;

} // namespace

// The result is still a format: it has to pass through formatMessage, which fills the caller's
// placeholders and undoes the escaping of the names. Without a chain, or with an unnamed last
// entry, the format comes back unchanged.
std::string ErrorReporter::chainFormat(std::string_view format) const
{
    std::vector<ChainEntry> chain = m_services.context->callChain();
    if (chain.empty() || chain.back().objectName.empty())
        return std::string(format);
    auto part = [](const ChainEntry& e) {
        // Object names are embedded in a format: escape any '%' in them.
        return base::escapeFormat(e.objectName) + "(" + std::to_string(e.line) + ")";
    };
    size_t depth = chain.size() - 1;
    std::string prefix;
    // At most the last four entries are shown. With five, depth is 4 and first is 1, so entry 0 is
    // left out; with three, first is 0 and all appear.
    size_t first = depth >= 3 ? depth - 3 : 0;
    for (size_t i = first; i <= depth; ++i) {
        if (i > first)
            prefix += ".";
        prefix += part(chain[i]);
    }
    // From four entries on, the message starts on a line of its own below the chain.
    return prefix + (depth >= 3 ? " : \n" : " : ") + std::string(format);
}

void ErrorReporter::ScriptError(std::string_view format, std::initializer_list<FormatArg> args)
{
    if (m_releaseMode)
        return;
    m_services.context->refreshWatch();
    std::vector<ChainEntry> chain = m_services.context->callChain();
    if (!chain.empty() && !chain.back().objectName.empty() && m_autoOpenErrorLine)
        m_services.window->openErrorLine();
    std::string full = chainFormat(format);
    m_services.context->skipModesOff();
    std::string text = base::formatMessage(full, std::span<const FormatArg>(args.begin(), args.size()));
    // Logged before the box opens, because Cancel there may end the program and the line would be
    // lost.
    DebugLog(text);
    // The answer is not needed here: Retry simply returns to the caller, and RetryBox handles
    // Cancel itself.
    RetryBox(text);
}

void ErrorReporter::ScriptWarning(std::string_view format, std::initializer_list<FormatArg> args)
{
    if (m_releaseMode)
        return;
    std::string full = chainFormat(format);
    DebugLog(base::formatMessage(full, std::span<const FormatArg>(args.begin(), args.size())));
}

std::string ErrorReporter::logPath() const
{
    return m_logFolder.empty() ? std::string("debugout.log") : m_logFolder + "/debugout.log";
}

void ErrorReporter::DebugLog(std::string_view text)
{
    if (m_releaseMode)
        return;
    platform::LocalTime t = m_platform.clock.localTime();
    char stamp[32];
    // 5 March 2024, 14:07 gives "240305_1407 ".
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d ", t.year % 100, t.month, t.day, t.hour, t.minute);
    std::string line = stamp;
    line.append(text);
    // The echo comes before the line end is added and before the file is opened, so it depends on
    // neither.
    if (m_echo)
        m_echo(base::cp932ToUtf8(line));
    line.push_back('\n');
    // Opened for each line, so the log is complete whenever the game stops.
    auto file = m_platform.files.openWrite(logPath(), platform::WriteMode::Append);
    if (!file)
        return;
    file->write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    file->close();
}

std::string ErrorReporter::caption() const
{
    return base::cp932ToUtf8(m_services.window->caption());
}

BoxAnswer ErrorReporter::showBox(std::string_view text, BoxIcon icon, BoxButtons buttons)
{
    m_services.window->beforeBox();
    return m_platform.dialogs.messageBox(base::cp932ToUtf8(text), caption(), icon, buttons);
}

bool ErrorReporter::RetryBox(std::string_view text)
{
    // Copied first, so the report is already on the clipboard while the box is open and after
    // Cancel.
    copyReport(text);
    if (showBox(text, BoxIcon::Error, BoxButtons::RetryCancel) == BoxAnswer::Retry)
        return true;
    // False reaches the caller only where the window's exit returns.
    endProgram();
    return false;
}

void ErrorReporter::ErrorBox(std::string_view text)
{
    copyReport(text);
    showBox(text, BoxIcon::Error, BoxButtons::Ok);
}

void ErrorReporter::WarningBox(std::string_view text)
{
    copyReport(text);
    showBox(text, BoxIcon::Warning, BoxButtons::Ok);
}

// Leaves the clipboard and the append flag alone, unlike the error and warning boxes.
void ErrorReporter::InfoBox(std::string_view text) { showBox(text, BoxIcon::None, BoxButtons::Ok); }

bool ErrorReporter::AskBox(std::string_view text, std::string_view askCaption)
{
    // This box has its own caption and so bypasses showBox; the window's preparation must be
    // repeated here.
    m_services.window->beforeBox();
    std::string cap = askCaption.empty() ? caption() : base::cp932ToUtf8(askCaption);
    return m_platform.dialogs.messageBox(base::cp932ToUtf8(text), cap, BoxIcon::Question, BoxButtons::YesNo) ==
        BoxAnswer::Yes;
}

void ErrorReporter::reportFatal(std::string_view text, int exitCode)
{
    (void)exitCode; // the window's exit ends the program with -1, the code the fatal reports use
    ErrorBox(text);
    endProgram();
}

void ErrorReporter::endProgram()
{
    m_services.window->exitAfterCancel();
}

void ErrorReporter::copyPlain(std::string_view text)
{
    m_platform.clipboard.setText(base::cp932ToUtf8(text));
    // Stays set until the next copyReport, however many plain copies come between; each of those
    // replaces the text.
    m_appendArmed = true;
}

void ErrorReporter::copyReport(std::string_view text)
{
    std::string combined;
    if (m_appendArmed) {
        // Read back from the clipboard, so whatever it holds by now is what gets extended; no
        // readable text counts as empty.
        std::string current = base::utf8ToCp932(m_platform.clipboard.text().value_or(""));
        if (current.size() > kClipboardLimit)
            current = std::string(base::prefixWithin(current, kClipboardLimit));
        // The sum must stay below the limit: 4000 bytes plus 95 are joined, but 4000 plus 96 make
        // 4096, and the new report then replaces the old text.
        if (current.size() + text.size() < kClipboardLimit)
            combined = current + std::string(text);
        else
            combined = std::string(base::prefixWithin(text, kClipboardLimit));
    } else {
        combined = std::string(base::prefixWithin(text, kClipboardLimit));
    }
    // Cleared on both paths, so a second report replaces the first instead of growing it.
    m_appendArmed = false;
    m_platform.clipboard.setText(base::cp932ToUtf8(combined));
}

} // namespace quoril::runtime
