// Registering, removing and raising script events.
#include "runtime/script_events.h"

#include "runtime/script_runtime.h"

#include <vector>

namespace quoril::runtime {

// Keeps one ordered list of handler records and turns a raised event into opened frames. add() and
// remove() edit the list for the current thread, while raiseAll() and raiseInThread() search it
// and pass each match to start(). Raising only stacks frames on a thread; start() runs no script
// code itself. Both raise methods switch the current thread while they work and restore it
// afterwards.
void ScriptEvents::add(uint32_t event, CodeAddress handler, bool atFront)
{
    ScriptThread* current = m_runtime.threads().current();
    ScriptEvent record;
    record.owner = current ? current->number : 0;
    record.event = event;
    record.handler = handler;
    // Handlers registered by the global initialisation are permanent from
    // the start: the init thread's end must not take them with it.
    record.permanent = m_runtime.initRunning();
    if (atFront)
        m_events.push_front(record);
    else
        m_events.push_back(record);
}

void ScriptEvents::remove(uint32_t event, const uint8_t* handler)
{
    if (m_runtime.initRunning())
        return;
    ScriptThread* current = m_runtime.threads().current();
    int32_t owner = current ? current->number : 0;
    m_events.remove_if([&](const ScriptEvent& e) {
        // The handler is matched by code position, and the owner must be the calling thread, so
        // one thread cannot remove another's record.
        return e.event == event && e.handler.position == handler && e.owner == owner && !e.permanent;
    });
}

void ScriptEvents::start(ScriptThread& thread, const ScriptEvent& record, std::span<const ScriptValue> args)
{
    thread.current().callMode = 1;
    if (!m_runtime.interpreter().openFrame(thread))
        return;
    ScriptFrame& f = thread.current();
    thread.stack.ensure(f.top + static_cast<int32_t>(args.size()) + 1);
    for (const ScriptValue& v : args) {
        ScriptValue copy = v;
        // The stack slot holds its own reference, so the caller keeps ownership of its arguments.
        retain(copy);
        thread.stack[f.top++] = copy;
    }
    // The count goes above the arguments and the base above the count. With top 10 and two
    // arguments, they fill 10 and 11, the count is at 12, and base and top become 13.
    thread.stack[f.top++] = ScriptValue::makeInt(static_cast<int32_t>(args.size()));
    f.base = f.top;
    f.position = record.handler.position;
    f.object = record.handler.object;
}

void ScriptEvents::raiseAll(uint32_t event, std::span<const ScriptValue> args)
{
    ThreadList& threads = m_runtime.threads();
    ScriptThread* raising = threads.current();
    for (auto it = m_events.begin(); it != m_events.end();) {
        if (it->event != event) {
            ++it;
            continue;
        }
        ScriptThread* owner = threads.find(it->owner);
        if (owner) {
            threads.makeCurrent(owner);
            start(*owner, *it, args);
            ++it;
        } else if (!it->permanent && !m_runtime.initRunning()) {
            // Only a non-permanent record is dropped here. A permanent one whose owner is gone
            // stays listed, and raiseInThread() can still start it.
            it = m_events.erase(it);
        } else {
            ++it;
        }
    }
    threads.makeCurrent(raising);
}

void ScriptEvents::raiseInThread(int32_t threadNumber, uint32_t event, std::span<const ScriptValue> args)
{
    ThreadList& threads = m_runtime.threads();
    ScriptThread* raising = threads.current();
    ScriptThread* target = threadNumber == -1 ? raising : threads.find(threadNumber);
    if (!target)
        return;
    threads.makeCurrent(target);
    // Each start opens a frame on top of the last, so walking backwards leaves the front record's
    // handler innermost.
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
        if (it->event == event)
            start(*target, *it, args);
    threads.makeCurrent(raising);
}

void ScriptEvents::threadFreed(ScriptThread& thread) { releaseThread(thread.number); }

void ScriptEvents::releaseThread(int32_t number)
{
    m_events.remove_if([&](const ScriptEvent& e) { return e.owner == number && !e.permanent; });
}

void ScriptEvents::releaseNonPermanent()
{
    m_events.remove_if([](const ScriptEvent& e) { return !e.permanent; });
}

void ScriptEvents::releaseAll() { m_events.clear(); }

void ScriptEvents::makeAllPermanent()
{
    for (auto& e : m_events)
        e.permanent = true;
}

} // namespace quoril::runtime
