// Starting and ending threads, exit functions, and registering and raising
// script events.
#include "runtime/thread_calls.h"

#include "base/cp932.h"
#include "base/name_hash.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <vector>

namespace quoril::runtime {

namespace {

// Carries out the script calls for threads and events. A call reads its arguments from the
// CallContext, resolves a script function against the object of the calling frame, and passes the
// work to the runtime's thread list or its events. Starting, adding and raising each come in two
// public forms that differ only in a flag given to one private method. Ending a thread is only
// requested here; ThreadList::endProcessing() does the work later.
class ThreadCalls final : public CallArea {
public:
    explicit ThreadCalls(ScriptRuntime& runtime) : m_runtime(runtime) {}

    void startOwned(CallContext& c) { start(c, true); }
    void startFree(CallContext& c) { start(c, false); }

    void end(CallContext& c)
    {
        ThreadList& threads = m_runtime.threads();
        // Without an argument the current thread is meant; from the main
        // thread that is thread 0, which only ending the program ends.
        int32_t number = c.hasArg(1) ? c.argInt(1) : c.thread().number;
        // A number that no thread has gives null here; the call then changes nothing and still
        // returns 0.
        ScriptThread* target = c.hasArg(1) ? threads.find(number) : &c.thread();
        if (number == 0) {
            c.error(base::engineText("thread(0)の終了には$system_end()を使用してください"));
            c.returnInt(0);
            return;
        }
        c.returnInt(0);
        if (target)
            threads.requestEnd(*target);
    }

    // The state is not looked at, so a thread that is ending still counts as existing until free()
    // takes it off the list.
    void exists(CallContext& c) { c.returnInt(m_runtime.threads().find(c.argInt(1)) ? 1 : 0); }

    void setExitFunction(CallContext& c)
    {
        // Only the address is stored; endProcessing() starts it when the thread ends. A second
        // call replaces the first, and with a null position the thread is freed without running an
        // exit function.
        CodeAddress target = m_runtime.objects().FindFunction(static_cast<uint32_t>(c.argInt(1)), c.thread().current().object);
        c.thread().exitFunction = target.position;
        c.thread().exitObject = target.object;
        c.returnInt(0);
    }

    void addAtEnd(CallContext& c) { add(c, false); }
    void addAtFront(CallContext& c) { add(c, true); }

    void remove(CallContext& c)
    {
        CodeAddress target = m_runtime.objects().FindFunction(static_cast<uint32_t>(c.argInt(2)), c.thread().current().object);
        m_runtime.events().remove(base::nameHash(c.argText(1)), target.position);
        c.returnInt(0);
    }

    // The raise calls manage the stack themselves: the arguments come off
    // the stack before the handlers' frames go on top of it.
    void raiseAll(CallContext& c) { raise(c, false); }
    void raiseInThread(CallContext& c) { raise(c, true); }

private:
    void start(CallContext& c, bool owned)
    {
        ScriptThread& creator = c.thread();
        CodeAddress target = m_runtime.objects().FindFunction(static_cast<uint32_t>(c.argInt(1)), creator.current().object);
        if (!target) {
            c.returnInt(0);
            return;
        }
        ScriptThread& t = m_runtime.threads().create();
        int count = c.argc() - 1;
        ScriptFrame& f = t.frames[0];
        t.stack.ensure(f.top + count + 1);
        for (int i = 0; i < count; ++i) {
            ScriptValue v = creator.stack[c.argBase() + i];
            // Both stacks now hold the value and each releases its own copy, so the copy needs its
            // own reference.
            retain(v);
            t.stack[f.top++] = v;
        }
        // The argument count goes on top of the arguments, and the frame's base above that.
        // create() leaves the top at 1, so two arguments take slots 1 and 2, the count 2 takes
        // slot 3, and base and top become 4.
        t.stack[f.top++] = ScriptValue::makeInt(count);
        f.base = f.top;
        f.position = target.position;
        f.object = target.object;
        if (owned)
            t.owner = &creator;
        c.returnInt(t.state == kThreadRunning ? t.number : 0);
    }

    void add(CallContext& c, bool atFront)
    {
        CodeAddress target = m_runtime.objects().FindFunction(static_cast<uint32_t>(c.argInt(2)), c.thread().current().object);
        if (target)
            m_runtime.events().add(base::nameHash(c.argText(1)), target, atFront);
        c.returnInt(0);
    }

    void raise(CallContext& c, bool inThread)
    {
        ScriptThread& t = c.thread();
        ScriptFrame& f = t.current();
        // Argument 1 lies nearest the top of the stack, so the name, and the thread number if
        // given, sit above the event's own arguments. With argc 4 in the thread form, count is 2
        // and the slots from argBase() + 2 up are the fixed ones.
        int fixed = inThread ? 2 : 1;
        int32_t threadNumber = inThread ? c.argInt(1) : 0;
        // Must be hashed before the loop below releases the string that holds the name.
        uint32_t event = base::nameHash(c.arg(fixed).text());
        int count = std::max(0, c.argc() - fixed);
        // Copies of the event arguments (stack order) own the references
        // the stack held; the name and thread number are released.
        std::vector<ScriptValue> args(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            args[static_cast<size_t>(i)] = t.stack[c.argBase() + i];
        for (int32_t i = c.argBase() + count; i < f.top; ++i)
            release(t.stack[i]);
        f.top = c.argBase();
        // The result has to lie beneath whatever the handlers push, so it is put down before
        // raising.
        if (c.keep())
            t.stack[f.top++] = ScriptValue::makeInt(0);
        if (inThread)
            m_runtime.events().raiseInThread(threadNumber, event, args);
        else
            m_runtime.events().raiseAll(event, args);
        for (auto& v : args)
            release(v);
    }

    ScriptRuntime& m_runtime;
};

} // namespace

void registerThreadCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<ThreadCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::Threads);
    binder.bind<&ThreadCalls::startOwned>(sys::thread_start, calls);
    binder.bind<&ThreadCalls::startFree>(sys::thread_start_free, calls);
    binder.bind<&ThreadCalls::end>(sys::thread_end, calls);
    binder.bind<&ThreadCalls::exists>(sys::thread_exists, calls);
    binder.bind<&ThreadCalls::setExitFunction>(sys::thread_set_exit_function, calls);
    binder.bind<&ThreadCalls::addAtEnd>(sys::event_add, calls);
    binder.bind<&ThreadCalls::addAtFront>(sys::event_add_front, calls);
    binder.bind<&ThreadCalls::remove>(sys::event_remove, calls);
    // raise() takes its arguments off the stack and pushes the result itself, so these two are
    // bound as self-managing, unlike the calls above, which answer through returnInt().
    binder.bind<&ThreadCalls::raiseAll>(sys::event_raise, calls, CallKind::SelfManaging);
    binder.bind<&ThreadCalls::raiseInThread>(sys::event_raise_in_thread, calls, CallKind::SelfManaging);
}

} // namespace quoril::runtime
