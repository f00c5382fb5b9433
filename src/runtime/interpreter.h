// The execution slice: runs one script thread's bytecode until an
// instruction yields, and the call and return protocol.
#pragma once

#include "runtime/code_address.h"
#include "runtime/script_thread.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quoril::runtime {

class ScriptRuntime;

// Where the text instructions deliver their work. The console fills these
// in; until then messages are collected and dropped.
struct MessageHooks {
    // 0x841: the pending message is complete. Returns true when the
    // instruction must run again next cycle (the console is still busy).
    std::function<bool(std::string& pending)> message;
    // 0x842: a message control with its letter text and the popped values
    // (first popped first).
    std::function<void(std::string_view control, std::span<const struct ScriptValue> values)> control;
};

// Called at every line marker after the frame's line is stored (read marks,
// the skip modes' already-read flag, the debugger link).
using LineHook = std::function<void(ScriptThread& thread, ScriptFrame& frame, int line)>;

class Interpreter {
public:
    explicit Interpreter(ScriptRuntime& runtime) : m_runtime(runtime) {}

    // Runs the thread until the run state is not 0 (see RunState).
    void runSlice(ScriptThread& thread);

    // Opens frame depth + 1 as a copy of the current one (position, base and
    // top := the caller's top, line). Past 255 frames it reports the stack
    // overflow and ends the program; returns false then.
    bool openFrame(ScriptThread& thread);
    // The return protocol on the thread's current frame (instruction 0x82B).
    void returnFrame(ScriptThread& thread);
    // Calls a script function from native code: the argc arguments are on
    // the current thread's stack; the function runs when the thread next runs.
    void callFromNative(ScriptThread& thread, CodeAddress target, int argc, int callMode);

    void setMessageHooks(MessageHooks hooks) { m_hooks = std::move(hooks); }
    void setLineHook(LineHook hook) { m_lineHook = std::move(hook); }
    std::string& pendingMessage() { return m_pending; }

    // The per-call-site cache of resolved call targets: the cache word of a
    // call instruction holds index + 1 into this list.
    const std::vector<CodeAddress>& callTargets() const { return m_callTargets; }
    void forgetCallTargets() { m_callTargets.clear(); }

private:
    void execute(ScriptThread& thread);
    CodeAddress resolveCall(uint8_t* cacheWord, uint32_t hash, ScriptObject* own);

    ScriptRuntime& m_runtime;
    MessageHooks m_hooks;
    LineHook m_lineHook;
    std::string m_pending;
    std::vector<CodeAddress> m_callTargets;
};

} // namespace quoril::runtime
