// The scheduling cycle.
#include "runtime/scheduler.h"

#include "runtime/script_runtime.h"

namespace quoril::runtime {

int32_t Scheduler::GameTime()
{
    return static_cast<int32_t>(m_runtime.platform().clock.realMs()) + m_offset;
}

bool Scheduler::IsSkipping() { return false; }

void Scheduler::SetSkipMode(int) {}

int32_t Scheduler::runCycle()
{
    m_gameTime = GameTime();
    ThreadList& threads = m_runtime.threads();
    const auto& snapshot = threads.snapshot();
    if (snapshot.empty())
        return kRunStop;
    // The snapshot is reused by nested calls; iterate over a copy of it.
    std::vector<ScriptThread*> order(snapshot.begin(), snapshot.end());
    for (ScriptThread* t : order) {
        if (!t->alive)
            continue;
        m_runtime.interpreter().runSlice(*t);
        int32_t state = m_runtime.runState();
        if (state == kRunLoadRequested || state == kRunStop)
            return state;
    }
    if (threads.needsEndProcessing())
        threads.endProcessing();
    threads.collect();
    if (threads.count() == 0)
        return kRunStop;
    return kRunContinue;
}

int32_t Scheduler::RunScripts()
{
    while (true) {
        int32_t state = runCycle();
        if (state == kRunLoadRequested || state == kRunStop) {
            m_runtime.threads().collect();
            return state;
        }
    }
}

} // namespace quoril::runtime
