// Object calls and jumps. All of them arrange the stack and the frames
// themselves: a call opens a frame whose return delivers the result as the
// keep flag asks; a jump resets the thread and ends the slice.
#include "runtime/object_calls.h"

#include "base/cp932.h"
#include "base/name_hash.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <vector>

namespace quoril::runtime {

namespace {

enum class Callee { Entry, FunctionHash, FunctionName };

std::string noEntryMessage() { return base::engineText("[%s]実行関数が設定されていません。"); }

class ObjectCalls final : public CallArea {
public:
    explicit ObjectCalls(ScriptRuntime& runtime) : m_runtime(runtime) {}

    void callEntry(CallContext& c) { call(c, Callee::Entry); }
    void callFunction(CallContext& c) { call(c, Callee::FunctionHash); }
    void callNamedFunction(CallContext& c) { call(c, Callee::FunctionName); }

    // object name, arguments...: the thread starts again at the object's
    // entry function with the remaining arguments as its parameters.
    void jumpToObject(CallContext& c)
    {
        std::string name(c.argText(1));
        std::vector<ScriptValue> rest = setAside(c, 1);
        ObjectLoader& loader = m_runtime.objects();
        loader.LoadObject(name);
        CodeAddress target = loader.StartObject(name);
        m_runtime.threads().reset(c.thread());
        restartThread(c.thread(), target, rest);
    }

    // function hash, arguments...: the same without loading, at the function.
    void jumpToFunction(CallContext& c)
    {
        ScriptThread& t = c.thread();
        CodeAddress target = m_runtime.objects().FindFunction(static_cast<uint32_t>(c.argInt(1)), t.current().object);
        std::vector<ScriptValue> rest = setAside(c, 1);
        m_runtime.threads().reset(t);
        restartThread(t, target, rest);
    }

private:
    void call(CallContext& c, Callee callee)
    {
        ScriptThread& t = c.thread();
        int fixed = callee == Callee::Entry ? 1 : 2;
        std::string name(c.argText(1));
        uint32_t hash = callee == Callee::FunctionHash ? static_cast<uint32_t>(c.argInt(2))
            : callee == Callee::FunctionName          ? base::nameHash(c.argText(2))
                                                      : 0;
        // The object name comes off first, then the function.
        ScriptFrame& caller = t.current();
        int popped = std::min(fixed, c.argc());
        for (int i = 0; i < popped; ++i)
            release(t.stack[--caller.top]);
        int rest = c.argc() - popped;

        ObjectLoader& loader = m_runtime.objects();
        loader.LoadObject(name);
        CodeAddress target;
        if (ScriptObject* object = loader.GetScriptObject(name)) {
            if (callee != Callee::Entry)
                target = loader.FindFunction(hash, caller.object);
            else if (object->entry >= 0 && static_cast<uint32_t>(object->entry) < object->codeSize)
                target = {object->code.get() + object->entry, object};
            else
                c.error(noEntryMessage(), {std::string_view(name)});
        }
        if (!target) {
            // Nothing to call: leave what an ordinary call returning 0 leaves.
            ScriptFrame& f = t.current();
            int32_t base = f.top - rest;
            for (int32_t i = base; i < f.top; ++i)
                release(t.stack[i]);
            f.top = base;
            if (c.keep())
                t.stack[f.top++] = ScriptValue::makeInt(0);
            return;
        }
        m_runtime.interpreter().callFromNative(t, target, rest, c.keep() ? 0 : 1);
    }

    // Copies of arguments fixed + 1 .. argc in stack order, each holding its
    // own reference, so that they survive the thread reset.
    static std::vector<ScriptValue> setAside(CallContext& c, int fixed)
    {
        std::vector<ScriptValue> rest;
        int count = std::max(c.argc() - fixed, 0);
        rest.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            ScriptValue v = c.thread().stack[c.argBase() + i];
            retain(v);
            rest.push_back(v);
        }
        return rest;
    }

    // After the reset: frame 0 starts at the target with the set-aside
    // arguments and their count below its base; the slice ends. Without a
    // target the frame returns at once, which ends the thread.
    void restartThread(ScriptThread& t, CodeAddress target, const std::vector<ScriptValue>& rest)
    {
        ScriptFrame& f = t.current();
        f.position = target.position;
        f.object = target.object;
        t.stack.ensure(f.top + static_cast<int32_t>(rest.size()) + 1);
        for (const ScriptValue& v : rest)
            t.stack[f.top++] = v;
        t.stack[f.top++] = ScriptValue::makeInt(static_cast<int32_t>(rest.size()));
        f.base = f.top;
        m_runtime.setRunState(kRunWait);
    }

    ScriptRuntime& m_runtime;
};

} // namespace

void registerObjectCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<ObjectCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&ObjectCalls::callEntry>(sys::call_object, calls, CallKind::SelfManaging);
    binder.bind<&ObjectCalls::callEntry>(sys::call_object_alt, calls, CallKind::SelfManaging);
    binder.bind<&ObjectCalls::callFunction>(sys::call_object_function, calls, CallKind::SelfManaging);
    binder.bind<&ObjectCalls::callNamedFunction>(sys::call_object_named_function, calls, CallKind::SelfManaging);
    binder.bind<&ObjectCalls::jumpToObject>(sys::jump_to_object, calls, CallKind::SelfManaging);
    binder.bind<&ObjectCalls::jumpToFunction>(sys::jump_to_function, calls, CallKind::SelfManaging);
}

} // namespace quoril::runtime
