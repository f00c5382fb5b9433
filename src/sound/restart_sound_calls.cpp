// The restart call that may keep the sound. It belongs to the sound
// channels because its argument is about the next sound reset; restarting
// itself is the runtime's, as for the other restart calls.
#include "sound/restart_sound_calls.h"

#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::sound {

namespace {

class RestartSoundCalls final : public runtime::CallArea {
public:
    explicit RestartSoundCalls(runtime::ScriptRuntime& runtime) : m_runtime(runtime) {}

    // [n]: n != 0 keeps the sound over the next sound reset; n < 0 does only
    // that. Otherwise the game starts again from the start object.
    void restart(runtime::CallContext& c)
    {
        int32_t n = c.hasArg(1) ? c.argInt(1) : 0;
        if (n != 0)
            m_runtime.shell().keepSound = true;
        if (n >= 0)
            m_runtime.endGame();
        c.returnInt(0);
    }

private:
    runtime::ScriptRuntime& m_runtime;
};

} // namespace

void registerRestartSoundCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<RestartSoundCalls>(runtime));
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Channels);
    binder.bind<&RestartSoundCalls::restart>(runtime::sys::restart, calls);
}

} // namespace quoril::sound
