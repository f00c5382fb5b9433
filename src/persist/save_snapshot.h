// The snapshot of the main thread taken at each save point: its frames,
// copies of the globals, thread-globals and stack, which later saves write
// as they were then.
#pragma once

#include "persist/save_format.h"
#include "runtime/script_thread.h"
#include "runtime/variable_table.h"

#include <vector>

namespace quoril::persist {

class SaveSnapshot {
public:
    SaveSnapshot() = default;
    ~SaveSnapshot() { release(); }
    SaveSnapshot(const SaveSnapshot&) = delete;
    SaveSnapshot& operator=(const SaveSnapshot&) = delete;

    // Copies the thread's frames, the globals, its thread-globals and its
    // whole stack (locals, operands and the save point's own arguments).
    // The innermost frame's position is set back onto the save-point call
    // (`callLength` bytes before the position after it), so a load runs
    // the call again. Arrays are copied deeply, once per live array;
    // strings are shared, since they never change.
    void take(const runtime::ScriptThread& thread, const runtime::VariableTable& globals, int callLength);
    // Releases the copies; the counts become 0.
    void release();

    const std::vector<FrameRecord>& frames() const { return m_frames; }
    const std::vector<runtime::ScriptValue>& globals() const { return m_globals; }
    const std::vector<runtime::ScriptValue>& threadGlobals() const { return m_threadGlobals; }
    const std::vector<runtime::ScriptValue>& stack() const { return m_stack; }

private:
    std::vector<FrameRecord> m_frames;
    std::vector<runtime::ScriptValue> m_globals;
    std::vector<runtime::ScriptValue> m_threadGlobals;
    std::vector<runtime::ScriptValue> m_stack;
};

// A code position as stored: its offset from the object's code start, or
// 0 for a null position or one outside the object's code.
uint32_t codeOffset(const runtime::ScriptObject* object, const uint8_t* position);

} // namespace quoril::persist
