// The scheduling cycle: the game clock, running every thread's slice,
// end processing, frame pacing and the skip and auto modes.
#pragma once

#include <cstdint>

namespace quoril::runtime {

class ScriptRuntime;

class Scheduler {
public:
    explicit Scheduler(ScriptRuntime& runtime) : m_runtime(runtime) {}

    // Runs cycles until a cycle ends with run state 2 or 5, or no thread is
    // left (5). Returns 2 or 5.
    int32_t RunScripts();
    // One scheduling cycle; returns the run state that ends the run (2 or
    // 5), or 0 to go on.
    int32_t runCycle();

    // The game time fixed at the start of the current cycle.
    int32_t gameTime() const { return m_gameTime; }
    // The current game time, computed now.
    int32_t GameTime();

    bool IsSkipping();
    void SetSkipMode(int mode);

private:
    ScriptRuntime& m_runtime;
    int32_t m_gameTime = 0;
    int32_t m_offset = 0;
};

} // namespace quoril::runtime
