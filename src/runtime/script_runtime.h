// The script runtime: owns the loaded objects, variables, threads, events,
// the interpreter, the scheduler and the system-call table, and gives the
// system-call handlers of every subsystem their view of it.
#pragma once

#include "base/settings_access.h"
#include "base/game_files.h"
#include "platform/platform.h"
#include "runtime/error_reporter.h"
#include "runtime/interpreter.h"
#include "runtime/object_loader.h"
#include "runtime/scheduler.h"
#include "runtime/script_events.h"
#include "runtime/shell_link.h"
#include "runtime/script_random.h"
#include "runtime/syscall_table.h"
#include "runtime/text_files.h"
#include "runtime/thread_list.h"
#include "runtime/variable_table.h"

#include <memory>
#include <string>
#include <vector>

namespace quoril::runtime {

enum RunState : int32_t {
    kRunContinue = 0,
    kRunWait = 1,
    kRunLoadRequested = 2,
    kRunYieldEnded = 4,
    kRunStop = 5,
};

// What the runtime is built on. Whoever builds the runtime (the engine, a
// tool, a test) builds these first; they outlive the runtime. The error
// reporter is the one every subsystem reports through, so it exists before
// any of them and nothing answers a box before it is there.
struct RuntimeServices {
    platform::Platform& platform;
    base::GameFiles& files;
    base::SettingsAccess& settings;
    ErrorReporter& errors;
};

// The runtime is the reports' context: it knows the scripts' position.
class ScriptRuntime final : private ReportContext {
public:
    explicit ScriptRuntime(const RuntimeServices& services);
    ~ScriptRuntime();
    ScriptRuntime(const ScriptRuntime&) = delete;
    ScriptRuntime& operator=(const ScriptRuntime&) = delete;

    platform::Platform& platform() { return m_services.platform; }
    base::GameFiles& files() { return m_services.files; }
    base::SettingsAccess& settings() { return m_services.settings; }
    ErrorReporter& errors() { return m_errors; }
    ObjectLoader& objects() { return m_objects; }
    // The read marks (persistence): each object's record and whether a line
    // was read before. None until the engine sets them.
    base::ServiceSlot<ReadMarks>& readMarks() { return m_readMarks; }
    SyscallTable& syscalls() { return m_syscalls; }
    ThreadList& threads() { return m_threads; }
    ScriptEvents& events() { return m_events; }
    Interpreter& interpreter() { return m_interpreter; }
    Scheduler& scheduler() { return m_scheduler; }
    VariableTable& eternals() { return m_eternals; }
    VariableTable& globals() { return m_globals; }
    // The shell's services for the general system calls, and the restart
    // and exit requests they leave for the run loop.
    ShellLink& shell() { return m_shell; }
    // The scripts' open text files and their random generator.
    TextFiles& textFiles() { return m_textFiles; }
    ScriptRandom& random() { return m_random; }

    // Ends every running thread and the slice, so that the run loop starts
    // the game again (the restart calls).
    void endGame();

    int32_t runState() const { return m_runState; }
    void setRunState(int32_t state) { m_runState = state; }

    // Release mode silences script errors and the debug log and stops
    // recompiling; it is decided at start-up.
    void setReleaseMode(bool on);
    bool releaseMode() const { return m_errors.releaseMode(); }

    // Set while start-up runs the global initialisation: events registered
    // then become permanent.
    bool initRunning() const { return m_initRunning; }
    void setInitRunning(bool on) { m_initRunning = on; }

    // Variables. `slot` points at the slot operand in the loaded code (or is
    // nullptr): the eternal and global lookups write the index found back.
    ScriptValue* FindVariable(uint32_t hash, unsigned cls, uint8_t* slot);
    // Finds or creates the variable, releases its previous value and stores
    // the record (taking over the record's reference).
    ScriptValue* StoreVariable(const ScriptValue& value, uint32_t hash, unsigned cls, uint8_t* slot);
    // Eternal, then global, then the current thread's thread-globals.
    ScriptValue* FindAnyVariable(uint32_t hash);

    // Creates the main thread (number 0) and makes it current.
    ScriptThread& createMainThread();
    // Sets the current thread's outermost position to the function and runs
    // until the thread's outermost frame has returned (RunScripts).
    int32_t runFunction(CodeAddress function);

    // Keeps a subsystem's handler object alive with the runtime.
    template <typename T>
    T* adoptCallArea(std::unique_ptr<T> area)
    {
        T* raw = area.get();
        m_callAreas.push_back(std::move(area));
        return raw;
    }

    // Releases threads, variables, events and objects (the exit order).
    void releaseAll();

private:
    std::vector<ChainEntry> callChain() override;
    void skipModesOff() override;
    void refreshWatch() override;

    RuntimeServices m_services;
    ErrorReporter& m_errors;
    base::ServiceSlot<ReadMarks> m_readMarks;
    ObjectLoader m_objects;
    SyscallTable m_syscalls;
    VariableTable m_eternals;
    VariableTable m_globals;
    ThreadList m_threads;
    ScriptEvents m_events;
    Interpreter m_interpreter;
    Scheduler m_scheduler;
    ShellLink m_shell;
    TextFiles m_textFiles;
    ScriptRandom m_random;
    std::vector<std::unique_ptr<CallArea>> m_callAreas;
    int32_t m_runState = kRunContinue;
    bool m_initRunning = false;
};

} // namespace quoril::runtime
