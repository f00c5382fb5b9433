// The wait request and the reports of system-call handlers.
#include "runtime/call_context.h"

#include "runtime/messages.h"
#include "runtime/script_runtime.h"

namespace quoril::runtime {

void CallContext::waitUntil(int32_t deadline)
{
    ScriptFrame& f = m_thread.current();
    f.waitUntil = deadline;
    f.waitsForInput = false;
    // Back onto the instruction: opcode (2), hash (4), argument count (2).
    f.position -= 8;
    m_runtime.setRunState(kRunWait);
    m_waiting = true;
}

void CallContext::error(std::string_view format, std::initializer_list<base::FormatArg> args)
{
    m_runtime.errors().ScriptError(format, args);
}

void CallContext::reportNotImplemented(const SyscallEntry& entry)
{
    std::string who = *entry.name ? entry.name : ownerName(entry.owner);
    m_runtime.errors().ScriptError(msg::notImplemented(), {std::string_view(who), int64_t(entry.id)});
}

} // namespace quoril::runtime
