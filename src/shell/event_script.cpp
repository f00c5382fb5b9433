// Reading and writing event lines, with a line number in every error.
#include "shell/event_script.h"

#include "platform/virtual_keys.h"

#include <charconv>

namespace quoril::shell {

using platform::EventKind;
using platform::MouseButton;
using platform::WindowEvent;

namespace {

// Splits at blanks and tabs into at most `limit` words; `rest` gets what follows them, without its
// leading blanks but with any trailing ones. With limit 2, "500 drop my file.txt" gives the words
// 500 and drop and the rest "my file.txt". The words and `rest` are views into the caller's text,
// which must stay alive while they are used.
std::vector<std::string_view> words(std::string_view line, size_t limit, std::string_view& rest)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size() && out.size() < limit) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of the line leave start at the end too, and no empty word may be
        // stored: the parser reads the first character of the first word unchecked.
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    rest = line.substr(i);
    return out;
}

// Accepts a decimal number only if it fills the whole word: for "12x" from_chars stops at the x, p
// is short of the end, and the word is refused. The value is held in 64 bits so that the range
// test comes before the narrowing; `low` and `high` must therefore fit an int. On failure `out` is
// unchanged.
bool number(std::string_view text, int64_t low, int64_t high, int& out)
{
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < low || v > high)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool buttonName(std::string_view text, MouseButton& out)
{
    if (text == "left")
        out = MouseButton::Left;
    else if (text == "right")
        out = MouseButton::Right;
    else if (text == "middle")
        out = MouseButton::Middle;
    else
        return false;
    return true;
}

// The reverse of buttonName: what is written here must be a name that function accepts.
const char* buttonText(MouseButton b)
{
    return b == MouseButton::Left ? "left" : b == MouseButton::Right ? "right" : "middle";
}

constexpr int kCoordinate = 1000000;

// Parses the words after the time; returns an error text or "".
std::string parseBody(const std::vector<std::string_view>& w, std::string_view rest, TimedEvent& out)
{
    // The caller has already refused lines of fewer than two words. w[0] is the time, so every
    // count below includes it: a move line has four words, the time, move, x and y.
    std::string_view verb = w[1];
    auto need = [&](size_t n) { return w.size() == n; };
    WindowEvent& e = out.event;
    if (verb == "key") {
        if (w.size() < 4 || (w[2] != "down" && w[2] != "up"))
            return "key takes down or up and a key name";
        auto vk = platform::parseKeyName(w[3]);
        if (!vk)
            return "unknown key name " + std::string(w[3]);
        e = w[2] == "down" ? WindowEvent::keyDown(*vk) : WindowEvent::keyUp(*vk);
        // Flags may come in any order, but only after down; an up line with a fifth word is
        // refused.
        for (size_t i = 4; i < w.size(); ++i) {
            if (w[i] == "repeat" && w[2] == "down")
                e.repeat = true;
            else if (w[i] == "alt" && w[2] == "down")
                e.alt = true;
            else if (w[i] == "shift" && w[2] == "down")
                e.shift = true;
            else
                return "unknown key flag " + std::string(w[i]);
        }
        return "";
    }
    if (verb == "button") {
        MouseButton b;
        int x = 0, y = 0;
        // The size test has to stay first, as it guards the indexing after it. b is set only when
        // buttonName succeeds, and a failure there returns before b is used.
        if (w.size() < 6 || (w[2] != "down" && w[2] != "up") || !buttonName(w[3], b) ||
            !number(w[4], -kCoordinate, kCoordinate, x) || !number(w[5], -kCoordinate, kCoordinate, y))
            return "button takes down or up, left, right or middle, and x y";
        e = w[2] == "down" ? WindowEvent::buttonDown(b, x, y) : WindowEvent::buttonUp(b, x, y);
        // A seventh word is valid only as double on a down line; anything else beyond six words
        // falls to the error.
        if (w.size() == 7 && w[6] == "double" && w[2] == "down")
            e.doubleClick = true;
        else if (w.size() != 6)
            return "button takes only the flag double after x y";
        return "";
    }
    if (verb == "move") {
        int x = 0, y = 0;
        if (!need(4) || !number(w[2], -kCoordinate, kCoordinate, x) || !number(w[3], -kCoordinate, kCoordinate, y))
            return "move takes x y";
        e = WindowEvent::mouseMove(x, y);
        return "";
    }
    if (verb == "wheel") {
        if (!need(3) || (w[2] != "up" && w[2] != "down"))
            return "wheel takes up or down";
        e = WindowEvent::of(EventKind::Wheel, w[2] == "up" ? 1 : -1);
        return "";
    }
    if (verb == "focus") {
        if (!need(3) || (w[2] != "in" && w[2] != "out"))
            return "focus takes in or out";
        e = WindowEvent::of(w[2] == "in" ? EventKind::FocusGained : EventKind::FocusLost);
        return "";
    }
    if (verb == "command") {
        int id = 0;
        if (!need(3) || !number(w[2], 0, 65535, id))
            return "command takes a menu command number";
        e = WindowEvent::of(EventKind::Command, id);
        return "";
    }
    if (verb == "leave" || verb == "close" || verb == "menu") {
        if (!need(2))
            return std::string(verb) + " takes nothing more";
        e = WindowEvent::of(verb == "leave" ? EventKind::MouseLeave
                : verb == "close"           ? EventKind::Close
                                            : EventKind::MenuOpening);
        return "";
    }
    if (verb == "drop") {
        // For drop the line was split again with limit 2, so the path is in `rest` and never in w.
        if (w.size() != 2 || rest.empty())
            return "drop takes a path";
        e = WindowEvent::of(EventKind::Drop);
        e.text = std::string(rest);
        return "";
    }
    if (verb == "pad") {
        // Set before the checks, which does no harm: on an error the caller returns without
        // storing the event.
        out.isPad = true;
        if (need(3) && w[2] == "none") {
            out.pad = platform::PadState {};
            return "";
        }
        int x = 0, y = 0, buttons = 0;
        if (!need(5) || !number(w[2], 0, 65535, x) || !number(w[3], 0, 65535, y) ||
            !number(w[4], 0, 0xFFFF, buttons))
            return "pad takes x y buttons (0..65535 each) or none";
        out.pad.present = true;
        out.pad.x = x;
        out.pad.y = y;
        out.pad.buttons = static_cast<uint32_t>(buttons);
        return "";
    }
    return "unknown event " + std::string(verb);
}

} // namespace

EventScript parseEventScript(std::string_view text)
{
    EventScript script;
    int lineNumber = 0;
    // Times start at 0, so the first event passes the order test whatever its time.
    int32_t last = INT32_MIN;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view rest;
        std::vector<std::string_view> w = words(line, 8, rest);
        // A non-empty list has a non-empty first word, so w[0][0] exists. The # test also skips
        // the header line that CycleHost::startRecording writes.
        if (w.empty() || w[0][0] == '#')
            continue;
        // The script returned keeps the events read before the bad line, so a caller has to test
        // `error` before using them, as loadReplay does.
        auto fail = [&](const std::string& what) {
            script.error = std::to_string(lineNumber) + ": " + what;
            return script;
        };
        TimedEvent event;
        if (!number(w[0], 0, INT32_MAX, event.time))
            return fail("a line starts with the game time in milliseconds (0.." + std::to_string(INT32_MAX) + ")");
        // Equal times are allowed and keep their file order. CycleHost::pump walks the list
        // forward and stops at the first event that is not due, so an earlier time behind a later
        // one would be held back.
        if (event.time < last)
            return fail("the time goes back");
        if (w.size() < 2)
            return fail("an event follows the time");
        // Must come before the test of `rest`: a path with many blanks overruns the limit of 8
        // words and would be refused as too long.
        if (w[1] == "drop") {
            // The path is the rest of the line, blanks and all.
            w = words(line, 2, rest);
        } else if (!rest.empty()) {
            return fail("too many words");
        }
        std::string problem = parseBody(w, rest, event);
        if (!problem.empty())
            return fail(problem);
        last = event.time;
        script.events.push_back(std::move(event));
    }
    return script;
}

// Tells CycleHost::pump which events to write to the recording. A kind that is not listed counts
// as recordable, so a new EventKind needs either a case here or both a case in formatEvent and a
// verb in parseBody; otherwise the recording gets a line that the parser refuses.
bool recordable(EventKind kind)
{
    switch (kind) {
    case EventKind::CompileDone:
    case EventKind::CompileFailed:
    case EventKind::CloseRequest:
    case EventKind::Resized:
    case EventKind::Maximized:
    case EventKind::Minimized:
    case EventKind::Restored:
    case EventKind::MenuStrip:
    case EventKind::Quit:
    case EventKind::PadAdded:
    case EventKind::PadRemoved:
        return false;
    default:
        return true;
    }
}

// Writes one event in the form parseBody reads, without the line break, which the caller adds. A
// left double click at 500 ms on 20, 30 becomes "500 button down left 20 30 double". A change of
// wording here needs the same change in the parser.
std::string formatEvent(const TimedEvent& t)
{
    std::string line = std::to_string(t.time) + " ";
    if (t.isPad) {
        if (!t.pad.present)
            return line + "pad none";
        return line + "pad " + std::to_string(t.pad.x) + " " + std::to_string(t.pad.y) + " " +
            std::to_string(t.pad.buttons);
    }
    const WindowEvent& e = t.event;
    auto xy = [&] { return " " + std::to_string(e.x) + " " + std::to_string(e.y); };
    switch (e.kind) {
    case EventKind::KeyDown:
        line += "key down " + platform::keyName(e.key);
        if (e.repeat)
            line += " repeat";
        if (e.alt)
            line += " alt";
        if (e.shift)
            line += " shift";
        return line;
    case EventKind::KeyUp: return line + "key up " + platform::keyName(e.key);
    case EventKind::ButtonDown:
        return line + "button down " + buttonText(e.button) + xy() + (e.doubleClick ? " double" : "");
    case EventKind::ButtonUp: return line + "button up " + buttonText(e.button) + xy();
    case EventKind::MouseMove: return line + "move" + xy();
    case EventKind::MouseLeave: return line + "leave";
    // Only the direction is kept: a value of 3 is written as up and comes back as 1.
    case EventKind::Wheel: return line + (e.value > 0 ? "wheel up" : "wheel down");
    case EventKind::FocusGained: return line + "focus in";
    case EventKind::FocusLost: return line + "focus out";
    case EventKind::Close: return line + "close";
    case EventKind::Command: return line + "command " + std::to_string(e.value);
    case EventKind::MenuOpening: return line + "menu";
    // The path is written unquoted up to the end of the line; CycleHost::record has already left
    // out paths that contain a line break.
    case EventKind::Drop: return line + "drop " + e.text;
    default: return line + "# not recordable";
    }
}

} // namespace quoril::shell
