// Game restarts end every running thread so the run loop starts the game
// again; the end-program call runs the shell's exit sequence.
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
        endGame();
        c.returnInt(0);
    }

    // [n]: n != 0 keeps the sound over the next sound reset; n < 0 does only
    // that. Otherwise the game starts again from the start object.
    void restart(CallContext& c)
    {
        int32_t n = c.hasArg(1) ? c.argInt(1) : 0;
        if (n != 0)
            m_runtime.shell().keepSound = true;
        if (n >= 0)
            endGame();
        c.returnInt(0);
    }

    // The exit sequence does not return in a real run. Where it does
    // (headless), the run ends here and the shell link says why.
    void endProgram(CallContext& c)
    {
        c.returnInt(0);
        m_runtime.shell().services().exitSequence();
        m_runtime.shell().exitRequested = true;
        m_runtime.setRunState(kRunStop);
    }

private:
    void endGame()
    {
        m_runtime.threads().endAllRunning();
        m_runtime.setRunState(kRunYieldEnded);
    }

    ScriptRuntime& m_runtime;
};

} // namespace

void registerRestartCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<RestartCalls>(runtime));
    table.bind<&RestartCalls::restartFrom>(0x32530606, calls);
    table.bind<&RestartCalls::restart>(0x3704C919, calls);
    table.bind<&RestartCalls::endProgram>(0x8D8FB32E, calls);
}

} // namespace quoril::runtime
