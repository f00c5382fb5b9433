// The list of script threads, their numbering, creation, resets, ending and
// end processing.
#pragma once

#include "runtime/code_address.h"
#include "runtime/script_thread.h"
#include "runtime/thread_free_listener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quoril::runtime {

class ScriptRuntime;

class ThreadList {
public:
    explicit ThreadList(ScriptRuntime& runtime, unsigned seed = 1);
    ~ThreadList();

    // Creates a thread at the head of the list. `number` < 0 asks for an
    // automatic number (never 0, -1 or -2).
    ScriptThread& create(int32_t number = -1);
    // Releases the thread's values, handlers and records; the memory stays
    // until collect(), so a snapshot of this cycle can still test `alive`.
    void free(ScriptThread& thread);
    // Releases every value and clears every frame; keeps the number.
    void reset(ScriptThread& thread);
    void freeAll();
    // Frees the records of threads freed since the last call.
    void collect();

    ScriptThread* find(int32_t number) const;
    ScriptThread* main() const { return find(0); }
    size_t count() const { return m_threads.size(); }
    // Newest first, as a walk from the head of the list.
    const std::vector<ScriptThread*>& snapshot();

    ScriptThread* current() const { return m_current; }
    void makeCurrent(ScriptThread* thread) { m_current = thread; }

    // The end-thread request (0 is refused by the caller).
    void requestEnd(ScriptThread& thread);
    // Gives every running thread state 1.
    void endAllRunning();
    // True when some thread has a non-zero state or an owner.
    bool needsEndProcessing() const;
    void endProcessing();

    // Each listener is told when a thread is freed (event handlers, font
    // stack, input areas); listeners outlive the list or are removed first.
    void addFreeListener(ThreadFreeListener& listener) { m_freeListeners.push_back(&listener); }
    void removeFreeListener(ThreadFreeListener& listener);

private:
    int32_t nextNumber();

    std::vector<ThreadFreeListener*> m_freeListeners;
    ScriptRuntime& m_runtime;
    std::vector<std::unique_ptr<ScriptThread>> m_threads; // head (newest) first
    std::vector<std::unique_ptr<ScriptThread>> m_freed;
    std::vector<ScriptThread*> m_snapshot;
    std::vector<ScriptThread*> m_pass; // end processing's own snapshot, kept to avoid allocating per cycle
    ScriptThread* m_current = nullptr;
    int32_t m_counter = 0;
    bool m_counterWrapped = false;
    bool m_counterStarted = false;
    unsigned m_seed;
    uint64_t m_serial = 0;
};

} // namespace quoril::runtime
