// Thread creation, numbering, freeing and end processing.
#include "runtime/thread_list.h"

#include "runtime/script_runtime.h"

#include <algorithm>

namespace quoril::runtime {

// Owns the script threads, newest first, and takes each one through its ending. Requests only
// change a thread's state; endProcessing() acts on it, running return redirects first, then the
// exit function, then free(). A freed thread moves to a second list, where its memory stays valid
// until collect(), so pointers taken earlier in the cycle can still be tested.
ThreadList::ThreadList(ScriptRuntime& runtime, unsigned seed) : m_runtime(runtime), m_seed(seed) {}

ThreadList::~ThreadList() { freeAll(); }

int32_t ThreadList::nextNumber()
{
    if (!m_counterStarted) {
        // A pseudo-random start in 0..16385, times 65536 (1 when that is 0),
        // so numbers of different runs rarely meet.
        m_seed = m_seed * 1103515245u + 12345u;
        // With seed 1 the step gives 1103527590, whose upper half is 16838; modulo 16386 that is
        // 452, so the first number is 29622272.
        int32_t r = static_cast<int32_t>((m_seed >> 16) % 16386u);
        m_counter = r == 0 ? 1 : r * 65536;
        m_counterStarted = true;
    }
    while (true) {
        int32_t n = m_counter;
        // Passing -3 restarts at 1; from then on numbers in use are skipped.
        if (m_counter == -3) {
            m_counter = 1;
            m_counterWrapped = true;
        } else {
            // The unsigned detour lets the counter pass from the largest int32_t to the smallest
            // without signed overflow.
            m_counter = static_cast<int32_t>(static_cast<uint32_t>(m_counter) + 1);
        }
        // In the round that restarts the counter, n is still -3 and is dropped here.
        if (n == 0 || n == -1 || n == -2 || n == -3)
            continue;
        if (m_counterWrapped && find(n))
            continue;
        return n;
    }
}

ScriptThread& ThreadList::create(int32_t number)
{
    auto thread = std::make_unique<ScriptThread>();
    thread->number = number < 0 ? nextNumber() : number;
    // Numbers can come round again after the counter wraps; the serial just keeps growing.
    thread->serial = ++m_serial;
    thread->stack[0] = ScriptValue::makeInt(0); // bottom guard
    thread->frames[0].base = 1;
    thread->frames[0].top = 1;
    ScriptThread& ref = *thread;
    m_threads.insert(m_threads.begin(), std::move(thread));
    return ref;
}

void ThreadList::reset(ScriptThread& thread)
{
    // The deepest frame's top bounds the values of all frames, so it must be read before the
    // frames and depth are cleared.
    for (int32_t i = 0; i < thread.current().top && i < thread.stack.capacity(); ++i)
        release(thread.stack[i]);
    for (auto& f : thread.frames)
        f = ScriptFrame {};
    thread.depth = 0;
    thread.stack[0] = ScriptValue::makeInt(0);
    thread.frames[0].base = 1;
    thread.frames[0].top = 1;
}

void ThreadList::removeFreeListener(ThreadFreeListener& listener)
{
    std::erase(m_freeListeners, &listener);
}

void ThreadList::free(ScriptThread& thread)
{
    if (!thread.alive)
        return;
    // Listeners come first, while the thread still has its stack, frames and globals.
    for (ThreadFreeListener* listener : m_freeListeners)
        listener->threadFreed(thread);
    reset(thread);
    thread.globals.clear();
    thread.alive = false;
    auto it = std::find_if(m_threads.begin(), m_threads.end(), [&](auto& p) { return p.get() == &thread; });
    if (it != m_threads.end()) {
        m_freed.push_back(std::move(*it));
        m_threads.erase(it);
    }
    // Children must not keep a pointer that collect() will invalidate. Those still running are
    // asked to end; others keep the state they have reached.
    for (auto& t : m_threads)
        if (t->owner == &thread)
            t->owner = nullptr, t->state = t->state == kThreadRunning ? kThreadEndRequested : t->state;
    if (m_current == &thread)
        m_current = nullptr;
}

void ThreadList::freeAll()
{
    // free() erases the thread from the list, so the loop takes the front anew each time.
    while (!m_threads.empty())
        free(*m_threads.front());
    collect();
}

void ThreadList::collect() { m_freed.clear(); }

ScriptThread* ThreadList::find(int32_t number) const
{
    for (auto& t : m_threads)
        if (t->number == number)
            return t.get();
    return nullptr;
}

// The result is a shared member: the next call refills it, and its pointers hold only until
// collect().
const std::vector<ScriptThread*>& ThreadList::snapshot()
{
    m_snapshot.clear();
    for (auto& t : m_threads)
        m_snapshot.push_back(t.get());
    return m_snapshot;
}

void ThreadList::requestEnd(ScriptThread& thread)
{
    if (&thread == m_current)
        m_runtime.setRunState(kRunYieldEnded);
    if (thread.state == kThreadRunning)
        thread.state = kThreadEndRequested;
    else if (&thread == m_current)
        thread.state = kThreadFreeNow;
}

void ThreadList::endAllRunning()
{
    for (auto& t : m_threads)
        if (t->state == kThreadRunning)
            t->state = kThreadEndRequested;
}

bool ThreadList::needsEndProcessing() const
{
    for (auto& t : m_threads)
        if (t->state != kThreadRunning || t->owner)
            return true;
    return false;
}

void ThreadList::endProcessing()
{
    // Owners: a thread whose owner is gone or ending ends too.
    for (auto& t : m_threads) {
        if (!t->owner)
            continue;
        // free() clears the owner of a freed thread's children, so a set
        // owner is a living thread.
        ScriptThread* owner = t->owner;
        if (!owner->alive || owner->state != kThreadRunning) {
            t->owner = nullptr;
            if (t->state == kThreadRunning)
                t->state = kThreadEndRequested;
        }
    }
    bool mainEnded = false;
    m_pass.clear();
    for (auto& t : m_threads)
        m_pass.push_back(t.get());
    // Walks a copy because free() erases from m_threads.
    for (ScriptThread* t : m_pass) {
        if (!t->alive)
            continue;
        bool isMain = t->number == 0;
        if (t->state == kThreadFreeNow) {
            free(*t);
            mainEnded |= isMain;
            continue;
        }
        if (t->state == kThreadEndRequested) {
            if (isMain)
                mainEnded = true;
            bool anyRedirect = false;
            // Frames with a redirect continue there, once, and the others lose their position. The
            // exit function waits until the state is kThreadRedirectsDone.
            for (int d = 0; d <= t->depth; ++d) {
                ScriptFrame& f = t->frames[d];
                if (f.returnRedirect) {
                    f.position = f.returnRedirect;
                    f.returnRedirect = nullptr;
                    f.clearWait();
                    anyRedirect = true;
                } else {
                    f.position = nullptr;
                }
            }
            if (anyRedirect) {
                t->state = kThreadRedirecting;
                continue;
            }
        }
        if (t->state == kThreadEndRequested || t->state == kThreadRedirectsDone) {
            if (t->exitFunction) {
                // Restart the thread at its exit function, on a clean stack.
                int32_t index = t->current().top;
                for (int32_t i = 1; i < index; ++i)
                    release(t->stack[i]);
                index = 1;
                t->stack.ensure(index + 1);
                // The same layout start() gives a thread without arguments: count 0 in slot 1,
                // base and top at 2.
                t->stack[index] = ScriptValue::makeInt(0);
                for (auto& f : t->frames)
                    f = ScriptFrame {};
                t->depth = 0;
                t->frames[0].base = index + 1;
                t->frames[0].top = index + 1;
                t->frames[0].position = t->exitFunction;
                t->frames[0].object = t->exitObject;
                t->state = kThreadExiting;
                // Cleared so that the next ending frees the thread instead of running the function
                // again.
                t->exitFunction = nullptr;
                t->exitObject = nullptr;
            } else {
                free(*t);
                mainEnded |= isMain;
            }
        }
    }
    // Marked after the walk, so the other threads begin their ending in the next call.
    if (mainEnded)
        endAllRunning();
}

} // namespace quoril::runtime
