// The console: the message window's text state, the command executor, the
// layout of one line per step with its hooks, and the replay of the history.
#pragma once

#include "text/console_host.h"
#include "text/font_state.h"
#include "text/font_system.h"
#include "text/kinsoku_table.h"
#include "text/message_history.h"
#include "text/voice_records.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quoril::text {

class Console {
public:
    static constexpr size_t kMaxMessage = 1023; // a pending message with its terminator fills 1024 bytes
    static constexpr size_t kMaxBuffer = 1023;  // the two page text buffers

    explicit Console(FontSystem& fonts);

    FontState& state() { return m_state; }
    const FontState& state() const { return m_state; }
    MessageHistory& history() { return m_history; }
    VoiceRecords& voices() { return m_voices; }

    // console_set: the page (already checked by the caller) and the area.
    void setArea(int32_t page, int32_t x, int32_t y, int32_t width, int32_t height);

    // Runs one command text (see the command letters in console.cpp).
    // Commands from the running script are ignored while a replay runs.
    void execute(std::string_view command, bool fromLog, ConsoleHost& host);

    // Lays out one line of the pending message. True when the instruction
    // was rewound to run again; false when the message is finished.
    bool layoutStep(std::string& pending, int instructionLength, ConsoleHost& host);

    enum class ReplayResult { Again, Ended };
    // One step of a replay from `start` (-1 the last page, -2 the last page
    // in fine mode). Again: the call was rewound; Ended: it finished.
    ReplayResult replayStep(int32_t start, std::string& pending, ConsoleHost& host);
    bool replayRuns() const { return m_replayRuns != 0; }

    // The window open and close calls (not while a replay runs).
    void show(int32_t a, int32_t b, ConsoleHost& host);
    void hide(int32_t a, int32_t b, ConsoleHost& host);
    bool shown() const { return m_shown; }

    bool inQuote() const { return m_inQuote; }
    void skipFirstLineFeed() { m_skipFirstLineFeed = true; }
    void setNoWaits(bool on) { m_state.noWaits = on ? 1 : 0; }
    void loggingOff() { ++m_loggingOff; }
    void loggingOn() { --m_loggingOff; }
    int loggingOffCount() const { return m_loggingOff; }
    const std::string& sentence() const { return m_sentence; }
    const std::string& firstLine() const { return m_firstLineText; }
    // The text speed of the page: the "s" command's, or -1 for the user's.
    int32_t speed() const { return m_state.speed; }

    // Hears each message when its first line is laid out: the speaker's
    // name (or "") and the text after it (CP932).
    using MessageListener = std::function<void(std::string_view speaker, std::string_view text)>;
    void setMessageListener(MessageListener listener) { m_messageListener = std::move(listener); }

    // The game reset: the pending message goes (the caller clears it), the
    // line mask is freed, the window counts as hidden, and the one-shot
    // flags and the logging count are cleared.
    void reset();

private:
    bool logging() const { return m_replayRuns == 0 && m_loggingOff <= 0; }
    void callHook(ConsoleHost& host, uint32_t hash, std::initializer_list<HookArg> args);
    void finishMessage(std::string& pending);
    void appendBuffer(std::string& buffer, std::string_view line);
    void ensureTables();
    int layoutAdvance(std::string_view ch);

    FontSystem& m_fonts;
    FontState m_state;
    FontState m_saved;
    MessageHistory m_history;
    VoiceRecords m_voices;
    std::string m_sentence;
    std::string m_firstLineText;
    std::optional<KinsokuTable> m_lineStart;
    std::optional<KinsokuTable> m_lineEnd;

    bool m_shown = false;
    bool m_inQuote = false;
    bool m_onFirstLine = false;
    bool m_offsetMode = false;
    bool m_skipFirstLineFeed = false;
    int m_loggingOff = 0;
    int m_widthOverride = -1;
    const void* m_loggedPosition = nullptr;

    // Per message: set once its first line is out; and what the speaker
    // and quote rules found in it.
    bool m_messageStarted = false;
    bool m_openingDeleted = false;
    bool m_closingDeleted = false;
    bool m_pairMode = false;
    bool m_unreadHook = false;
    std::string m_speaker;
    MessageListener m_messageListener;

    // Replay state.
    int m_replayRuns = 0;
    int32_t m_replayPosition = 0;
    bool m_replayFine = true;
    bool m_replayFirst = true;
    bool m_pageWaitSeen = false;
};

// The command text of a message control (0x842) with its values: "c", "f",
// "g", "l", "o", "s", "t" carry their values as "0x%08x" words, "x" its
// text; other letters stand as they are.
struct ControlValue {
    bool isText = false;
    int32_t number = 0;
    std::string text;
};
std::string controlCommand(std::string_view control, std::span<const ControlValue> values);

} // namespace quoril::text
