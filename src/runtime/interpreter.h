// The execution slice: runs one script thread's bytecode until an
// instruction yields, and the call and return protocol.
#pragma once

#include "base/service_slot.h"
#include "runtime/code_address.h"
#include "runtime/line_listener.h"
#include "runtime/message_sink.h"
#include "runtime/script_thread.h"

#include <string>
#include <vector>

namespace quoril::runtime {

class ScriptRuntime;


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
    // Returns false when the frames ran out (the program then ends).
    bool callFromNative(ScriptThread& thread, CodeAddress target, int argc, int callMode);

    // Where the text instructions deliver their work (the console), and who
    // is told at each line marker; both do nothing until set.
    base::ServiceSlot<MessageSink>& messages() { return m_messages; }
    base::ServiceSlot<LineListener>& lines() { return m_lines; }
    std::string& pendingMessage() { return m_pending; }

    // The per-call-site cache of resolved call targets: the cache word of a
    // call instruction holds index + 1 into this list.
    const std::vector<CodeAddress>& callTargets() const { return m_callTargets; }
    void forgetCallTargets() { m_callTargets.clear(); }
    // A bound on the jumps, calls and returns of one execution slice, for
    // running code nobody vouches for (the fuzzing of objects): a slice
    // that spends it stops the run (run state 5). 0, the default, sets no
    // bound; every loop of a script has to jump, so a bound ends them all.
    void setJumpBudget(uint64_t jumps) { m_jumpBudget = jumps; }

private:
    void execute(ScriptThread& thread);
    CodeAddress resolveCall(uint8_t* cacheWord, uint32_t hash, ScriptObject* own);

    // The general forms of execute(), out of its loop: each works on the
    // saved frame, whose position is just past the opcode `op`, and leaves
    // it saved. The bool results say whether a script error was reported.
    // Any variable or array element (0x802, 0x837): lookups, creation,
    // conversions, increments and reports.
    [[gnu::noinline]] bool loadVariable(ScriptThread& thread, uint16_t op);
    // Any variable assignment (0x1B0-0x260) the fast forms leave.
    [[gnu::noinline]] bool assignVariable(ScriptThread& thread, uint16_t op);
    // Every array element assignment (0x270-0x320).
    [[gnu::noinline]] bool assignElement(ScriptThread& thread, uint16_t op);
    // A system call with argc arguments on the stack: the handler, then the
    // stack clean-up that leaves one result (keep) or none. False when the
    // call ended the thread.
    [[gnu::noinline]] bool callSystem(ScriptThread& thread, uint32_t hash, int argc, bool keep);

    ScriptRuntime& m_runtime;
    base::ServiceSlot<MessageSink> m_messages;
    base::ServiceSlot<LineListener> m_lines;
    std::string m_pending;
    std::vector<CodeAddress> m_callTargets;
    uint64_t m_jumpBudget = 0;
};

} // namespace quoril::runtime
