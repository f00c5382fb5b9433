// The back-log voice command, executed by the console for the calling thread.
#include "shell/console_voice_link.h"

#include "runtime/script_runtime.h"
#include "text/runtime_console_host.h"
#include "text/text_system.h"

namespace quoril::shell {

void ConsoleVoiceLink::issueFromBackLog(std::string_view command)
{
    runtime::ScriptThread* thread = m_runtime.threads().current();
    if (!thread)
        return;
    text::RuntimeConsoleHost host(m_runtime, *thread, m_text);
    m_text.console().execute(command, true, host);
}

} // namespace quoril::shell
