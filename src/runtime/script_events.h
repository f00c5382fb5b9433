// Script events: named callbacks that scripts register and that scripts or
// native code raise. Each handler runs as a new innermost call in its owner
// thread, with its result dropped.
#pragma once

#include "runtime/code_address.h"
#include "runtime/script_thread.h"
#include "runtime/thread_free_listener.h"
#include "runtime/value.h"

#include <cstdint>
#include <list>
#include <span>

namespace quoril::runtime {

class ScriptRuntime;

struct ScriptEvent {
    int32_t owner = 0;      // number of the registering thread
    bool permanent = false; // registered while the global initialisation ran
    uint32_t event = 0;     // NameHash of the event name
    CodeAddress handler;
};

// Frees a thread's non-permanent records when the thread list frees it.
class ScriptEvents final : public ThreadFreeListener {
public:
    explicit ScriptEvents(ScriptRuntime& runtime) : m_runtime(runtime) {}

    void add(uint32_t event, CodeAddress handler, bool atFront);
    // Removes the current thread's non-permanent records of (event, handler);
    // nothing while the global initialisation runs.
    void remove(uint32_t event, const uint8_t* handler);
    // Starts every matching handler in its owner thread with copies of
    // `args` (in stack order) and their count; drops records of owners that
    // are gone.
    void raiseAll(uint32_t event, std::span<const ScriptValue> args);
    // Starts every handler of the event, whoever owns it, in one thread
    // (-1: the current thread), walking the list from the end.
    void raiseInThread(int32_t threadNumber, uint32_t event, std::span<const ScriptValue> args);

    void releaseThread(int32_t number); // non-permanent records of one thread
    void threadFreed(ScriptThread& thread) override;
    void releaseNonPermanent();         // the game reset
    void releaseAll();                  // exit
    void makeAllPermanent();            // end of the global initialisation

    size_t count() const { return m_events.size(); }
    const std::list<ScriptEvent>& records() const { return m_events; }

private:
    void start(struct ScriptThread& thread, const ScriptEvent& record, std::span<const ScriptValue> args);

    ScriptRuntime& m_runtime;
    std::list<ScriptEvent> m_events;
};

} // namespace quoril::runtime
