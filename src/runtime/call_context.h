// What a system-call handler sees: its arguments on the current thread's
// stack, the way to push its one result, and the wait request.
#pragma once

#include "base/message_format.h"
#include "runtime/script_thread.h"
#include "runtime/value.h"

#include <string_view>

namespace quoril::runtime {

class ScriptRuntime;
struct SyscallEntry;

class CallContext {
public:
    CallContext(ScriptRuntime& runtime, ScriptThread& thread, int argc, bool keep)
        : m_runtime(runtime), m_thread(thread), m_argc(argc), m_keep(keep), m_top(thread.current().top)
    {
    }

    ScriptRuntime& runtime() { return m_runtime; }
    ScriptThread& thread() { return m_thread; }
    int argc() const { return m_argc; }
    // True for the keep form (0x834): the result stays on the stack.
    bool keep() const { return m_keep; }
    // Stack index of the deepest argument.
    int32_t argBase() const { return m_top - m_argc; }

    bool hasArg(int k) const { return k >= 1 && k <= m_argc; }
    // Argument k, 1-based, the first written first; an integer 0 when the
    // call has fewer arguments.
    const ScriptValue& arg(int k) const
    {
        static const ScriptValue kMissing = ScriptValue::makeInt(0);
        return hasArg(k) ? m_thread.stack[m_top - k] : kMissing;
    }
    int32_t argInt(int k) const { return arg(k).i; }
    float argFloat(int k) const { return arg(k).f; }
    std::string_view argText(int k) const { return arg(k).text(); }

    void returnInt(int32_t v) { returnValue(ScriptValue::makeInt(v)); }
    void returnFloat(float v) { returnValue(ScriptValue::makeFloat(v)); }
    void returnText(std::string_view text) { returnValue(ScriptValue::adoptString(ScriptString::create(text))); }
    // Pushes the result, taking over its reference.
    void returnValue(ScriptValue v)
    {
        ScriptFrame& f = m_thread.current();
        m_thread.stack.ensure(f.top + 1);
        m_thread.stack[f.top++] = v;
        m_returned = true;
    }
    bool returned() const { return m_returned; }

    // The wait request: the instruction runs again in the next cycle with the
    // same arguments; `deadline` is stored as the frame's waitUntil.
    void waitUntil(int32_t deadline);
    bool waiting() const { return m_waiting; }

    void error(std::string_view format, std::initializer_list<base::FormatArg> args = {});
    void reportNotImplemented(const SyscallEntry& entry);

private:
    ScriptRuntime& m_runtime;
    ScriptThread& m_thread;
    int m_argc;
    bool m_keep;
    int32_t m_top;
    bool m_returned = false;
    bool m_waiting = false;
};

} // namespace quoril::runtime
