// The console's view of the script runtime for one instruction or call:
// rewinding it, calling the game's hooks in the running thread, the skip
// modes and the reports.
#pragma once

#include "text/console_host.h"

namespace quoril::runtime {
class ScriptRuntime;
struct ScriptThread;
} // namespace quoril::runtime

namespace quoril::text {

class TextSystem;

class RuntimeConsoleHost final : public ConsoleHost {
public:
    RuntimeConsoleHost(runtime::ScriptRuntime& runtime, runtime::ScriptThread& thread, TextSystem& text)
        : m_runtime(runtime), m_thread(thread), m_text(text)
    {
    }

    // After the step: a rewound instruction that called no hook waits for
    // the next cycle.
    void finish();
    bool hookCalled() const { return m_hookCalled; }

    void rewind(int instructionLength) override;
    bool callHook(uint32_t hash, std::span<const HookArg> args) override;
    bool choiceSkip() override;
    bool lineAlreadyRead() override;
    bool releaseMode() override;
    void scriptError(std::string_view text) override;
    void debugLog(std::string_view text) override;
    void setFrameWait(int32_t ms) override;
    void playVoice(int loops, std::string_view name, bool fromLog) override;
    const void* codePosition() override;

private:
    runtime::ScriptRuntime& m_runtime;
    runtime::ScriptThread& m_thread;
    TextSystem& m_text;
    bool m_rewound = false;
    bool m_hookCalled = false;
};

} // namespace quoril::text
