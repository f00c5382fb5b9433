// Wiring of the runtime's parts, and the variable operations.
#include "runtime/script_runtime.h"

#include "base/byte_reader.h"
#include "runtime/array_calls.h"
#include "runtime/clock_calls.h"
#include "runtime/debug_calls.h"
#include "runtime/host_calls.h"
#include "runtime/message_box_calls.h"
#include "runtime/number_calls.h"
#include "runtime/object_calls.h"
#include "runtime/restart_calls.h"
#include "runtime/string_calls.h"
#include "runtime/text_file_calls.h"
#include "runtime/thread_calls.h"
#include "runtime/value_calls.h"

namespace quoril::runtime {

// Builds the runtime's parts around one shared reference to the runtime, connects them, and
// implements variable access, start and teardown. The constructor links the reporter, thread list
// and interpreter to their listeners and fills the system-call table. Scripts then run through
// runFunction(), which hands control to the scheduler. Variable reads go through FindVariable(),
// and StoreVariable() builds on it, adding a missing record where the class has a table.
ScriptRuntime::ScriptRuntime(const RuntimeServices& services)
    : m_services(services), m_errors(services.errors), m_objects(services.files, m_errors, services.platform, m_readMarks),
      m_eternals(1024), m_globals(1024), m_threads(*this, services.platform.environment.randomSeed()),
      m_events(*this), m_interpreter(*this), m_scheduler(*this),
      m_random(services.platform.environment.randomSeed())
{
    // The reports name the scripts' position and switch the skip modes off
    // through the runtime.
    m_errors.services().context.set(this);

    m_threads.addFreeListener(m_events);
    m_interpreter.lines().set(&m_scheduler);

    registerValueCalls(m_syscalls, *this);
    registerClockCalls(m_syscalls, *this);
    registerThreadCalls(m_syscalls, *this);
    registerMessageBoxCalls(m_syscalls, *this);
    registerDebugCalls(m_syscalls, *this);
    registerNumberCalls(m_syscalls, *this);
    registerArrayCalls(m_syscalls, *this);
    registerStringCalls(m_syscalls, *this);
    registerTextFileCalls(m_syscalls, *this);
    registerObjectCalls(m_syscalls, *this);
    registerRestartCalls(m_syscalls, *this);
    registerHostCalls(m_syscalls, *this);
}

ScriptRuntime::~ScriptRuntime()
{
    // Runs while the members still exist, and before the reporter loses its context.
    releaseAll();
    // The reporter outlives the runtime.
    m_errors.services().context.set(nullptr);
}

std::vector<ChainEntry> ScriptRuntime::callChain()
{
    std::vector<ChainEntry> chain;
    ScriptThread* t = m_threads.current();
    if (!t)
        return chain;
    // Goes from the outermost frame to the innermost, depth included. A position outside the
    // loaded objects gives an empty name, but its line is still listed.
    for (int d = 0; d <= t->depth; ++d) {
        const ScriptFrame& f = t->frames[d];
        ScriptObject* o = m_objects.ObjectAt(f.position);
        chain.push_back({o ? o->name : std::string(), f.line});
    }
    return chain;
}

void ScriptRuntime::skipModesOff() { m_scheduler.SetSkipMode(0); }

void ScriptRuntime::refreshWatch() { m_scheduler.services().watch->update(); }

void ScriptRuntime::endGame()
{
    m_threads.endAllRunning();
    setRunState(kRunYieldEnded);
}

void ScriptRuntime::setReleaseMode(bool on)
{
    m_errors.setReleaseMode(on);
    m_objects.setReleaseMode(on);
}

ScriptValue* ScriptRuntime::FindVariable(uint32_t hash, unsigned cls, uint8_t* slot)
{
    VariableTable* table;
    switch (cls) {
    case kClassEternal:
        table = &m_eternals;
        break;
    case kClassGlobal:
        table = &m_globals;
        break;
    case kClassThreadGlobal: {
        ScriptThread* t = m_threads.current();
        if (!t)
            return nullptr;
        int32_t i = t->globals.find(hash);
        return i < 0 ? nullptr : &t->globals.at(i);
    }
    case kClassStack: {
        ScriptThread* t = m_threads.current();
        if (!t || !slot)
            return nullptr;
        // For stack variables the operand is a signed offset from the frame base, not a cached
        // index. With base 13, the operand 0xFFFF means -1 and selects index 12, just below the
        // base.
        int32_t index = t->current().base + static_cast<int16_t>(base::loadUint16LE(slot));
        return index >= 0 && index < t->current().top ? &t->stack[index] : nullptr;
    }
    default:
        return nullptr;
    }
    // Here the operand is only a hint for the table search; -1 stands for no hint.
    int32_t hint = slot ? static_cast<int16_t>(base::loadUint16LE(slot)) : -1;
    int32_t i = table->find(hash, hint);
    if (i < 0)
        return nullptr;
    // The index is cached only if it fits a signed 16-bit operand. 32768 would read back as
    // -32768, so such variables are searched for without a stored index.
    if (slot && i != hint && i <= INT16_MAX)
        base::storeUint16LE(slot, static_cast<uint16_t>(i));
    return &table->at(i);
}

ScriptValue* ScriptRuntime::StoreVariable(const ScriptValue& value, uint32_t hash, unsigned cls, uint8_t* slot)
{
    ScriptValue* v = FindVariable(hash, cls, slot);
    if (!v) {
        VariableTable* table = nullptr;
        if (cls == kClassEternal)
            table = &m_eternals;
        else if (cls == kClassGlobal)
            table = &m_globals;
        else if (cls == kClassThreadGlobal && m_threads.current())
            table = &m_threads.current()->globals;
        if (!table) {
            // The caller has handed over its reference, so it must be released even when there is
            // nowhere to store the value.
            ScriptValue dropped = value;
            release(dropped);
            return nullptr;
        }
        int32_t i = table->append(hash, static_cast<uint8_t>(cls));
        // Thread-globals get no cached index, because their lookup ignores the operand and each
        // thread has its own table.
        if (slot && cls != kClassThreadGlobal && i <= INT16_MAX)
            base::storeUint16LE(slot, static_cast<uint16_t>(i));
        v = &table->at(i);
    }
    release(*v);
    uint8_t c = static_cast<uint8_t>(cls);
    *v = value;
    // The whole record was just overwritten, so its key is put back for later lookups by hash. A
    // stack slot keeps the hash that came with the value.
    v->hash = cls == kClassStack ? v->hash : hash;
    v->cls = c;
    return v;
}

ScriptValue* ScriptRuntime::FindAnyVariable(uint32_t hash)
{
    for (unsigned cls : {kClassEternal, kClassGlobal, kClassThreadGlobal})
        if (ScriptValue* v = FindVariable(hash, cls, nullptr))
            return v;
    return nullptr;
}

ScriptThread& ScriptRuntime::createMainThread()
{
    // The old main thread goes first so that number 0 stays unique.
    if (ScriptThread* old = m_threads.main())
        m_threads.free(*old);
    ScriptThread& t = m_threads.create(0);
    m_threads.makeCurrent(&t);
    return t;
}

int32_t ScriptRuntime::runFunction(CodeAddress function)
{
    ScriptThread* t = m_threads.main();
    if (!t)
        t = &createMainThread();
    // An existing main thread is reused: its current frame is redirected to the function, not
    // given a new call.
    t->current().position = function.position;
    t->current().object = function.object;
    return m_scheduler.RunScripts();
}

void ScriptRuntime::releaseAll()
{
    m_eternals.clear();
    m_globals.clear();
    // Threads, events and cached call targets go before the objects, because they hold addresses
    // inside the objects' code. Freeing threads also reaches the event list through its listener,
    // so that list must still be usable.
    m_threads.freeAll();
    m_events.releaseAll();
    m_interpreter.forgetCallTargets();
    m_objects.FreeAllObjects();
}

} // namespace quoril::runtime
