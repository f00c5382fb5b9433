// The console's view of the script runtime.
#include "text/runtime_console_host.h"

#include "base/message_format.h"
#include "runtime/script_runtime.h"
#include "text/text_system.h"

namespace quoril::text {

using namespace quoril::runtime;

// Lets the console act on one script thread: it steps the running frame back over an instruction,
// enters script functions as hooks, and passes mode queries, reports and voice commands on. rewind
// and callHook leave flags that finish reads, so finish has to run after them; it turns a
// continuing run state into waiting only when the instruction was rewound and no hook was entered.
void RuntimeConsoleHost::finish()
{
    if (m_rewound && !m_hookCalled && m_runtime.runState() == kRunContinue)
        m_runtime.setRunState(kRunWait);
}

void RuntimeConsoleHost::rewind(int instructionLength)
{
    m_thread.current().position -= instructionLength;
    m_rewound = true;
}

bool RuntimeConsoleHost::callHook(uint32_t hash, std::span<const HookArg> args)
{
    ScriptFrame& caller = m_thread.current();
    // A game may leave hooks out: the console then goes on without them.
    CodeAddress target = m_runtime.objects().lookupFunction(hash, caller.object);
    if (!target)
        return false;
    // Room is made before the first push. The loop then moves caller.top up by one per argument,
    // so they lie on the stack in span order.
    m_thread.stack.ensure(caller.top + static_cast<int32_t>(args.size()) + 2);
    for (const HookArg& a : args) {
        if (const int32_t* n = std::get_if<int32_t>(&a))
            m_thread.stack[caller.top++] = ScriptValue::makeInt(*n);
        else
            m_thread.stack[caller.top++] = ScriptValue::adoptString(ScriptString::create(std::get<std::string>(a)));
    }
    m_runtime.interpreter().callFromNative(m_thread, target, static_cast<int>(args.size()), 1);
    m_hookCalled = true;
    return true;
}

bool RuntimeConsoleHost::choiceSkip()
{
    const SkipModes& m = m_runtime.scheduler().modes();
    return m.choiceSkip && m.skipLock == 0;
}

bool RuntimeConsoleHost::lineAlreadyRead() { return m_runtime.scheduler().modes().alreadyRead; }
bool RuntimeConsoleHost::releaseMode() { return m_runtime.releaseMode(); }

// The text is escaped because ScriptError takes a format: a "%s" in a script's own text must come
// out as written.
void RuntimeConsoleHost::scriptError(std::string_view text) { m_runtime.errors().ScriptError(base::escapeFormat(text)); }
void RuntimeConsoleHost::debugLog(std::string_view text) { m_runtime.errors().DebugLog(text); }

void RuntimeConsoleHost::setFrameWait(int32_t ms)
{
    // A cycle time of -16 plus 16 ms would give 0, so 1 is stored instead.
    int32_t deadline = m_runtime.scheduler().cycleGameTime() + ms;
    // 0 means "not waiting" to the wait calls.
    m_thread.current().waitUntil = deadline == 0 ? 1 : deadline;
}

void RuntimeConsoleHost::playVoice(int loops, std::string_view name, bool fromLog)
{
    m_text.playVoice(loops, name, fromLog);
}

const void* RuntimeConsoleHost::codePosition() { return m_thread.current().position; }

} // namespace quoril::text
