// Game restarts end every running thread so the run loop starts the game
// again; the end-program call runs the shell's exit sequence. The restart
// that may keep the sound is the sound channels' (sound/restart_sound_calls).
#include "runtime/restart_calls.h"

#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::runtime {

namespace {

class RestartCalls final : public CallArea {
public:
    explicit RestartCalls(ScriptRuntime& runtime) : m_runtime(runtime) {}

    // object name: the next game start begins with this object.
    void restartFrom(CallContext& c)
    {
        std::string name(c.argText(1));
        m_runtime.shell().restartObject = name;
        m_runtime.objects().LoadObject(name);
        m_runtime.endGame();
        c.returnInt(0);
    }

    // The exit sequence does not return in a real run. Where it does
    // (headless), the run ends here and the shell link says why.
    void endProgram(CallContext& c)
    {
        c.returnInt(0);
        m_runtime.shell().services().exit->exitSequence();
        m_runtime.shell().exitRequested = true;
        m_runtime.setRunState(kRunStop);
    }

private:
    ScriptRuntime& m_runtime;
};

} // namespace

void registerRestartCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<RestartCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&RestartCalls::restartFrom>(sys::restart_from, calls);
    binder.bind<&RestartCalls::endProgram>(sys::end_program, calls);
}

} // namespace quoril::runtime
