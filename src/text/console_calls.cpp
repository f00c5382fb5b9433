// The console and the message history from scripts, and the message
// instructions of the interpreter.
#include "text/text_calls.h"

#include "runtime/message_sink.h"
#include "text/call_support.h"
#include "text/font_calls.h"
#include "text/runtime_console_host.h"
#include "text/text_system.h"

#include <cstdio>
#include <vector>

namespace quoril::text {

using runtime::CallContext;
using runtime::ScriptValue;

namespace {

// The message instructions' length: 0x841 is its opcode alone.
constexpr int kMessageLength = 2;

// Turns script calls and the interpreter's message instructions into work on the text system's one
// Console. Handlers that only read or set state answer at once through returnInt or returnText.
// Those that may run a hook or rewind the instruction end their call themselves with finishCall,
// and give the console a RuntimeConsoleHost built for the current thread and that one call.
// Message text gathers in the interpreter's pending string, which message(), the "d" control and
// the replays all work on, while other controls become command texts for Console::execute.
class ConsoleCalls final : public runtime::CallArea, public runtime::MessageSink {
public:
    ConsoleCalls(runtime::ScriptRuntime& runtime, TextSystem& text)
        : m_runtime(runtime), m_text(text), m_console(text.console())
    {
    }

    // ---- the interpreter's message instructions ---------------------------
    bool message(std::string& pending) override
    {
        // With no current thread there is nothing to rewind or to call a hook in, so the pending
        // text is dropped instead of being left to join the next message.
        runtime::ScriptThread* t = m_runtime.threads().current();
        if (!t) {
            pending.clear();
            return false;
        }
        RuntimeConsoleHost host(m_runtime, *t, m_text);
        // One run of the instruction lays out one line. While text remains, the console moves the
        // instruction back by kMessageLength through the host, so a three-line message comes
        // through here at least three times. That is why the result of layoutStep is not passed
        // on.
        m_console.layoutStep(pending, kMessageLength, host);
        host.finish();
        // The console rewinds the instruction itself.
        return false;
    }

    void control(std::string_view control, std::span<const ScriptValue> values) override
    {
        runtime::ScriptThread* t = m_runtime.threads().current();
        if (!t || control.empty())
            return;
        // A "d" control is no command: its value joins the pending text and is laid out with the
        // words around it. Only the first letter is tested and only the first value is used;
        // without values nothing is added. Integer 42 adds "42", float 1.5 adds "1.500000", and
        // other types add their text.
        if (control[0] == 'd') {
            // A value of the text: integers and floats as the C library prints them.
            std::string& pending = m_runtime.interpreter().pendingMessage();
            if (!values.empty()) {
                const ScriptValue& v = values[0];
                // The longest result is the largest negative float under "%f": a sign, 39 digits,
                // the point and 6 decimals, 47 characters and the terminator, so 64 bytes hold it.
                char buf[64];
                if (v.type == runtime::kTypeInt)
                    std::snprintf(buf, sizeof buf, "%d", v.i), pending += buf;
                else if (v.type == runtime::kTypeFloat)
                    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v.f)), pending += buf;
                else
                    pending += v.text();
            }
            return;
        }
        std::vector<ControlValue> converted;
        for (const ScriptValue& v : values) {
            ControlValue cv;
            cv.isText = v.type == runtime::kTypeString;
            // Floats lose their fraction toward zero, 2.9 giving 2 and -2.9 giving -2, because a
            // control value carries only whole numbers or text.
            cv.number = v.type == runtime::kTypeFloat ? static_cast<int32_t>(v.f) : v.i;
            if (cv.isText)
                cv.text = std::string(v.text());
            converted.push_back(std::move(cv));
        }
        std::string command = controlCommand(control, converted);
        // Inside a quote the plain line command goes out as "N" instead. The whole command is
        // compared, so one with more text after the "n" stays as it is. The test has to come
        // before execute, which may itself change the quote state.
        if (command == "n" && m_console.inQuote())
            command = "N";
        RuntimeConsoleHost host(m_runtime, *t, m_text);
        m_console.execute(command, false, host);
        host.finish();
    }

    // ---- console calls ---------------------------------------------------
    void set(CallContext& c)
    {
        int32_t page = c.argInt(1);
        // Console::setArea relies on its caller for a live page, so a dead one is reported and
        // replaced by the front page; the area is still set and the call still returns 0.
        if (!m_text.fonts().services().graphics.pages().isLive(page)) {
            reportCall(c, "console_set : ページが存在しません");
            page = frontPage();
        }
        m_console.setArea(page, c.argInt(2), c.argInt(3), c.argInt(4), c.argInt(5));
        c.returnInt(0);
    }
    void movePen(CallContext& c)
    {
        // Writes the pen straight into the state as absolute positions, with no command text and
        // no pass through execute. column() and row() measure from the area's left and top
        // instead: with left 40 and x 100, penX() gives 100 and column() 60.
        m_console.state().x = c.argInt(1);
        m_console.state().y = c.argInt(2);
        c.returnInt(0);
    }
    void colour(CallContext& c)
    {
        // A left-out second colour becomes -1, which the command text carries as 0xffffffff.
        ControlValue v[2] = {{false, c.argInt(1), {}}, {false, c.argc() >= 2 ? c.argInt(2) : -1, {}}};
        issue(c, controlCommand("c", v));
    }
    void font(CallContext& c)
    {
        std::vector<ControlValue> v;
        v.push_back({true, 0, std::string(c.argText(1))});
        // Arguments 2 to 4 default to -1 but the fifth to 0, so the command always has five values
        // in a fixed order. A call with the face and one number gives the face, that number, -1,
        // -1, 0.
        for (int k = 2; k <= 4; ++k)
            v.push_back({false, c.argc() >= k ? c.argInt(k) : -1, {}});
        v.push_back({false, c.argc() >= 5 ? c.argInt(5) : 0, {}});
        issue(c, controlCommand("f", v));
    }
    void locate(CallContext& c)
    {
        ControlValue v[2] = {{false, c.argInt(1), {}}, {false, c.argInt(2), {}}};
        issue(c, controlCommand("l", v));
    }
    void pageClear(CallContext& c) { issue(c, "w"); }
    void show(CallContext& c)
    {
        // Both arguments are read while the call is still open. It is then finished before the
        // console runs, as in issue(), because a hook called by the console runs next in this same
        // thread.
        const int32_t a = c.argInt(1), b = c.argInt(2);
        finishCall(c, 0);
        RuntimeConsoleHost host(m_runtime, c.thread(), m_text);
        m_console.show(a, b, host);
    }
    void hide(CallContext& c)
    {
        const int32_t a = c.argInt(1), b = c.argInt(2);
        finishCall(c, 0);
        RuntimeConsoleHost host(m_runtime, c.thread(), m_text);
        m_console.hide(a, b, host);
    }
    void isShown(CallContext& c) { c.returnInt(m_console.shown() ? 1 : 0); }
    void column(CallContext& c) { c.returnInt(m_console.state().x - m_console.state().left); }
    void row(CallContext& c) { c.returnInt(m_console.state().y - m_console.state().top); }
    void penX(CallContext& c) { c.returnInt(m_console.state().x); }
    void penY(CallContext& c) { c.returnInt(m_console.state().y); }
    void fontHeight(CallContext& c) { c.returnInt(m_console.state().height); }
    void skipFirstLineFeed(CallContext& c)
    {
        m_console.skipFirstLineFeed();
        c.returnInt(0);
    }
    void noWaitsOn(CallContext& c)
    {
        m_console.setNoWaits(true);
        c.returnInt(0);
    }
    void noWaitsOff(CallContext& c)
    {
        m_console.setNoWaits(false);
        c.returnInt(0);
    }

    // ---- history calls ---------------------------------------------------
    void replay(CallContext& c) { replayFrom(c, c.argInt(1)); }
    void replaySilent(CallContext& c)
    {
        // A rewound replay call enters here again at each step; setting the flag anew changes
        // nothing, so the repeats do no harm.
        m_console.setNoWaits(true);
        replayFrom(c, c.argInt(1));
    }
    // In this group the bool chooses the page division: true for the fine one, false for the
    // coarse one. Positions taken from a fine call and a coarse call need not fall on the same
    // page starts.
    void pageCount(CallContext& c) { c.returnInt(history().countPages(false)); }
    void pageCountFine(CallContext& c) { c.returnInt(history().countPages(true)); }
    void pagesBack(CallContext& c) { c.returnInt(history().pageStartBack(c.argInt(1))); }
    void previousFine(CallContext& c) { c.returnInt(history().previousPageStart(c.argInt(1), true)); }
    void previousCoarse(CallContext& c) { c.returnInt(history().previousPageStart(c.argInt(1), false)); }
    void nextFine(CallContext& c) { c.returnInt(history().nextPageStart(c.argInt(1), true)); }
    void nextCoarse(CallContext& c) { c.returnInt(history().nextPageStart(c.argInt(1), false)); }
    void cut(CallContext& c)
    {
        history().cutToPreviousPage();
        c.returnInt(0);
    }
    void clear(CallContext& c)
    {
        history().clear();
        c.returnInt(0);
    }
    void loggingOff(CallContext& c)
    {
        // This is a count and not a switch: after two calls of loggingOff, logging resumes only at
        // the second loggingOn.
        m_console.loggingOff();
        c.returnInt(0);
    }
    void loggingOn(CallContext& c)
    {
        m_console.loggingOn();
        c.returnInt(0);
    }
    void firstLine(CallContext& c) { c.returnText(m_console.firstLine()); }
    void sentence(CallContext& c) { c.returnText(m_console.sentence()); }
    void voiceCount(CallContext& c) { c.returnInt(m_console.voices().count()); }
    void voice1(CallContext& c) { c.returnText(m_console.voices().at(c.argInt(1)).voice1); }
    void voice2(CallContext& c) { c.returnText(m_console.voices().at(c.argInt(1)).voice2); }
    void voiceY(CallContext& c) { c.returnInt(m_console.voices().at(c.argInt(1)).y); }
    void voiceHeight(CallContext& c) { c.returnInt(m_console.voices().at(c.argInt(1)).height); }

private:
    MessageHistory& history() { return m_console.history(); }
    // The front page service is optional; without it page 0 is used.
    int32_t frontPage() { return m_text.fonts().services().frontPage ? m_text.fonts().services().frontPage() : 0; }

    // A call that issues a console command: it finishes as an ordinary call
    // first, so that a hook the command calls runs after it.
    void issue(CallContext& c, const std::string& command)
    {
        finishCall(c, 0);
        RuntimeConsoleHost host(m_runtime, c.thread(), m_text);
        // The false marks the command as the script's own, which the console ignores while a
        // replay runs. The script gets 0 either way, since the call has already been finished.
        m_console.execute(command, false, host);
        host.finish();
    }

    // Runs one step of a replay that spans several runs of the same call. On Again the call stays
    // unfinished, so the rerun reads the same start argument; only Ended finishes it with 0. A
    // replay of five steps therefore enters five times and returns once. Finishing earlier, as
    // issue() does, would take away the arguments the rerun needs.
    void replayFrom(CallContext& c, int32_t start)
    {
        RuntimeConsoleHost host(m_runtime, c.thread(), m_text);
        std::string& pending = m_runtime.interpreter().pendingMessage();
        if (m_console.replayStep(start, pending, host) == Console::ReplayResult::Ended)
            finishCall(c, 0);
        host.finish();
    }

    runtime::ScriptRuntime& m_runtime;
    TextSystem& m_text;
    // Taken once from the text system at construction and not owned, so the text system must
    // outlive this object.
    Console& m_console;
};

} // namespace

void registerTextCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, TextSystem& text)
{
    registerFontCalls(table, runtime, text.fonts());
    // The runtime takes ownership and hands back a plain pointer, which the bindings and the
    // message sink below share. It stays valid only as long as the runtime keeps the call area.
    auto* calls = runtime.adoptCallArea(std::make_unique<ConsoleCalls>(runtime, text));
    namespace sys = runtime::sys;
    using runtime::CallKind;
    // The kind must match the handler: those that end their call through finishCall are bound
    // SelfManaging, and those that use returnInt or returnText take the default. A handler moved
    // from one way to the other needs its binding changed too.
    runtime::SyscallBinder b(table, runtime::SyscallOwner::Console);
    b.bind<&ConsoleCalls::set>(sys::console_set, calls);
    b.bind<&ConsoleCalls::movePen>(sys::console_move_pen, calls);
    b.bind<&ConsoleCalls::colour>(sys::console_colour, calls, CallKind::SelfManaging);
    b.bind<&ConsoleCalls::font>(sys::console_font, calls, CallKind::SelfManaging);
    b.bind<&ConsoleCalls::locate>(sys::console_locate, calls, CallKind::SelfManaging);
    b.bind<&ConsoleCalls::pageClear>(sys::console_wait, calls, CallKind::SelfManaging);
    b.bind<&ConsoleCalls::show>(sys::console_show, calls, CallKind::SelfManaging);
    b.bind<&ConsoleCalls::hide>(sys::console_hide, calls, CallKind::SelfManaging);
    b.bind<&ConsoleCalls::isShown>(sys::console_is_shown, calls);
    b.bind<&ConsoleCalls::column>(sys::console_column, calls);
    b.bind<&ConsoleCalls::row>(sys::console_row, calls);
    b.bind<&ConsoleCalls::penX>(sys::console_x, calls);
    b.bind<&ConsoleCalls::penY>(sys::console_y, calls);
    b.bind<&ConsoleCalls::fontHeight>(sys::console_font_height, calls);
    b.bind<&ConsoleCalls::skipFirstLineFeed>(sys::console_skip_first_line_feed, calls);
    b.bind<&ConsoleCalls::noWaitsOn>(sys::console_no_waits_on, calls);
    b.bind<&ConsoleCalls::noWaitsOff>(sys::console_no_waits_off, calls);

    // The history calls go into the same table under their own owner, but are served by the same
    // object, so they see the same console.
    runtime::SyscallBinder h = b.forOwner(runtime::SyscallOwner::History);
    h.bind<&ConsoleCalls::replay>(sys::history_replay, calls, CallKind::SelfManaging);
    h.bind<&ConsoleCalls::replaySilent>(sys::history_replay_silent, calls, CallKind::SelfManaging);
    h.bind<&ConsoleCalls::pageCount>(sys::history_page_count, calls);
    h.bind<&ConsoleCalls::pageCountFine>(sys::history_page_count_fine, calls);
    h.bind<&ConsoleCalls::pagesBack>(sys::history_pages_back, calls);
    h.bind<&ConsoleCalls::previousFine>(sys::history_previous_page_fine, calls);
    h.bind<&ConsoleCalls::previousCoarse>(sys::history_previous_page_coarse, calls);
    h.bind<&ConsoleCalls::nextFine>(sys::history_next_page_fine, calls);
    h.bind<&ConsoleCalls::nextCoarse>(sys::history_next_page_coarse, calls);
    h.bind<&ConsoleCalls::cut>(sys::history_cut_last_page, calls);
    h.bind<&ConsoleCalls::clear>(sys::history_clear, calls);
    h.bind<&ConsoleCalls::loggingOff>(sys::history_logging_off, calls);
    h.bind<&ConsoleCalls::loggingOn>(sys::history_logging_on, calls);
    h.bind<&ConsoleCalls::firstLine>(sys::history_first_line, calls);
    h.bind<&ConsoleCalls::sentence>(sys::history_sentence, calls);
    h.bind<&ConsoleCalls::voiceCount>(sys::history_voice_count, calls);
    h.bind<&ConsoleCalls::voice1>(sys::history_voice1, calls);
    h.bind<&ConsoleCalls::voice2>(sys::history_voice2, calls);
    h.bind<&ConsoleCalls::voiceY>(sys::history_voice_y, calls);
    h.bind<&ConsoleCalls::voiceHeight>(sys::history_voice_height, calls);

    // Makes the same object the receiver of message instructions, so script calls and message text
    // act on one console state.
    runtime.interpreter().messages().set(calls);
}

} // namespace quoril::text
