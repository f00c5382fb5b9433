// What the console asks of the script runtime: rewinding the running
// instruction, calling the game's hook functions, the skip modes, reports,
// waits and voices. The text calls implement it over the runtime.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quoril::text {

// The game's hook functions, by name hash.
namespace hook {
inline constexpr uint32_t kWindowOpen = 0xF7A4C8D8;
inline constexpr uint32_t kWindowClose = 0x0D9B7F0E;
inline constexpr uint32_t kSpeakerName = 0x44A4FF72;
inline constexpr uint32_t kPageFull = 0x93B38A0B;
inline constexpr uint32_t kLineDrawn = 0x47BB540C;
inline constexpr uint32_t kUnreadSkipped = 0x1A95282E;
inline constexpr uint32_t kLineFeed = 0x04AE36BD;
inline constexpr uint32_t kPageWait = 0x20CE505D;
inline constexpr uint32_t kPageWaitKeep = 0x7EE67053;
inline constexpr uint32_t kCommandG = 0xD3CA70E5;
inline constexpr uint32_t kCommandX = 0xEC771B85;
} // namespace hook

// A hook argument: an integer or a text (CP932).
using HookArg = std::variant<int32_t, std::string>;

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;

    // Moves the running instruction back by its length so that it runs
    // again: at once after a hook function returns, else next cycle.
    virtual void rewind(int instructionLength) = 0;
    // Calls the game's function with the arguments pushed in the order
    // given; it runs next in the current thread. False when the game has no
    // such function (hooks are optional; nothing is reported).
    virtual bool callHook(uint32_t hash, std::span<const HookArg> args) = 0;

    // The skip-to-choice mode, and whether the current line was read before.
    virtual bool choiceSkip() = 0;
    virtual bool lineAlreadyRead() = 0;
    virtual bool releaseMode() = 0;

    // Reports in CP932: a script error with the script position, a debug-log line.
    virtual void scriptError(std::string_view text) = 0;
    virtual void debugLog(std::string_view text) = 0;
    // Shows the script position in the window title (page waits, outside release mode).
    virtual void updateWindowTitle() {}
    // The developer text log starts a new entry (a page clear).
    virtual void textLogNewEntry() {}

    // The current frame's wait deadline := now + ms.
    virtual void setFrameWait(int32_t ms) = 0;
    // Plays a voice command's file; `fromLog` for commands replayed from the
    // history or issued by the voice call.
    virtual void playVoice(int loops, std::string_view name, bool fromLog) = 0;

    // Identifies the message instruction now running (its code position).
    virtual const void* codePosition() = 0;
};

} // namespace quoril::text
