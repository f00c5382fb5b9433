// The console's commands, its layout step and the history replay.
#include "text/console.h"

#include "base/cp932.h"
#include "base/hex_digit.h"
#include "base/message_format.h"
#include "base/sjis_text.h"
#include "text/line_breaker.h"
#include "text/text_chars.h"

#include <algorithm>
#include <cstdio>

namespace quoril::text {

namespace {

// Value k (1-based) of a command: the 8 hexadecimal digits after its k-th
// "0x" word, which starts at byte 1 + 10 (k - 1). Missing digits count as 0.
int32_t commandValue(std::string_view command, int k)
{
    // For k = 2 this is 13: the letter, ten bytes of the first word, and the second "0x".
    const size_t at = 1 + 10 * static_cast<size_t>(k - 1) + 2;
    // Gathered unsigned, so that "0xffffffff" can fill all 32 bits and come back as -1, which the
    // 'f' command takes as "not given".
    uint32_t v = 0;
    for (size_t i = at; i < at + 8 && i < command.size(); ++i) {
        const int d = base::hexDigit(command[i]);
        if (d < 0)
            break;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(v);
}

// Always ten characters, negative values included, because commandValue finds each word by its
// position alone.
std::string hexWord(int32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", static_cast<uint32_t>(v));
    return buf;
}

// Deletes the first occurrence (on a character boundary) of `part` from
// `at` bytes into it; true when it occurred.
bool eraseIn(std::string& text, std::string_view pair, size_t offset, size_t count)
{
    // The offset and count let a caller delete one half of a two-character pair or all of it; only
    // the first occurrence is touched.
    const size_t p = findChars(text, pair);
    if (p == std::string::npos)
        return false;
    text.erase(p + offset, count);
    return true;
}

// Steps by whole characters, since the second byte of a two-byte character can have the same value
// as '|'.
std::string displayForm(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const size_t len = charBytes(line, i);
        const std::string_view ch = line.substr(i, len);
        if (ch == "|")
            out += ' ';
        else if (ch == kPerMille)
            out += kFullWidthSpace;
        else
            out += ch;
        i += len;
    }
    return out;
}

const std::string kHamideout = base::engineText("message : ページからはみ出しました\n%s");
const std::string kFontSizeOut = base::engineText("message : 文字の大きさ %d×%d は使えません（1～512）");
const std::string kUnknownCommand = base::engineText("message : 不明なコマンド [%s] は無視しました");
const std::string kMessageCut = base::engineText("message : 1023バイトを超える文章は切り捨てました\n%s");

} // namespace

// The saved state starts as the defaults too, so an 'r' with no 'o' before it has something valid
// to restore.
Console::Console(FontSystem& fonts) : m_fonts(fonts), m_state(FontState::defaults()), m_saved(m_state) {}

// The tables are built when the first line is laid out and then kept, so a later change of the two
// settings has no effect on this console.
void Console::ensureTables()
{
    if (m_lineStart)
        return;
    base::SettingsAccess& s = m_fonts.services().settings;
    m_lineStart.emplace(s.gameText("GYOUTOUKINSOKU", KinsokuTable::defaultLineStart()));
    m_lineEnd.emplace(s.gameText("GYOUMATUKINSOKU", KinsokuTable::defaultLineEnd()));
}

// Puts the cursor at the area's top left corner; the indent, font and colours stay as they were.
void Console::setArea(int32_t page, int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_state.page = page;
    m_state.left = m_state.x = x;
    m_state.top = m_state.y = y;
    m_state.areaWidth = width;
    m_state.areaHeight = height;
}

void Console::callHook(ConsoleHost& host, uint32_t hash, std::initializer_list<HookArg> args)
{
    host.callHook(hash, std::span<const HookArg>(args.begin(), args.size()));
}

void Console::appendBuffer(std::string& buffer, std::string_view line)
{
    // Besides stopping a full buffer, this keeps the subtraction below from wrapping around.
    if (buffer.size() >= kMaxBuffer)
        return;
    buffer += base::prefixWithin(line, kMaxBuffer - buffer.size());
}

// Raises the hook only on a change from hidden to shown. During a replay the call is ignored and
// the flag stays as it is.
void Console::show(int32_t a, int32_t b, ConsoleHost& host)
{
    if (m_shown || m_replayRuns)
        return;
    m_shown = true;
    callHook(host, hook::kWindowOpen, {a, b});
}

// Once the flag is cleared, the next message laid out outside a replay opens the window again
// through layoutStep.
void Console::hide(int32_t a, int32_t b, ConsoleHost& host)
{
    if (!m_shown || m_replayRuns)
        return;
    m_shown = false;
    callHook(host, hook::kWindowClose, {a, b});
}

// Runs one command, chosen by its first letter, with its values read by commandValue. replayStep
// comes through here with fromLog set, which is what lets its commands run while a replay is
// active.
void Console::execute(std::string_view command, bool fromLog, ConsoleHost& host)
{
    if (m_replayRuns && !fromLog)
        return;
    // Whatever command comes next uses the flag up. Only an "n" with the cursor still at the
    // area's corner is swallowed, and it returns before the history records it.
    const bool skipLineFeed = m_skipFirstLineFeed;
    m_skipFirstLineFeed = false;
    if (command == "n" && skipLineFeed && m_state.x == m_state.left && m_state.y == m_state.top)
        return;
    // Recorded before the switch, so unknown commands are in the history as well.
    if (logging())
        m_history.appendCommand(command);
    if (command.empty())
        return;
    FontState& s = m_state;
    switch (command[0]) {
    case 'c':
        s.colour = commandValue(command, 1);
        s.decoration = commandValue(command, 2);
        break;
    case 'f': {
        // The face follows the letter and four words: 1 + 4 * 10 = 41. A shorter command keeps the
        // current face.
        if (command.size() > 41)
            s.setFace(command.substr(41));
        const int32_t v1 = commandValue(command, 1);
        const int32_t h = v1 == -1 ? s.height : v1;
        // A height of -1 keeps the old height, but a width of -1 means half the height, not the
        // old width: height 24 gives width 12.
        const int32_t v2 = commandValue(command, 2);
        const int32_t w = v2 == -1 ? h / 2 : v2;
        // Height and width are taken or refused together; the face, pitch and proportional values
        // apply either way.
        if (fontSizeInRange(h, w)) {
            s.height = h;
            s.width = w;
        } else {
            host.scriptError(base::formatMessage(kFontSizeOut, {int64_t(h), int64_t(w)}));
        }
        if (int32_t pitch = commandValue(command, 3); pitch != -1)
            s.linePitch = pitch;
        if (int32_t p = commandValue(command, 4); p != -1)
            s.proportional = p;
        // Runs after all the font changes so that it works on the final state; 'r' does the same
        // after restoring.
        m_fonts.updateCacheUsable(s);
        break;
    }
    case 'l':
        s.x = commandValue(command, 1);
        s.y = commandValue(command, 2);
        break;
    // 'n' ends the sentence, while 'N' breaks the line and lets m_sentence go on collecting.
    case 'n':
    case 'N':
        s.x = s.left + s.indent;
        s.y += s.linePitch;
        m_onFirstLine = false;
        if (command[0] == 'n')
            m_sentence.clear();
        callHook(host, hook::kLineFeed, {});
        break;
    case 'o':
        // The whole state is saved before the shift, so 'r' also undoes colour, font and speed
        // changes made in between. Until then layoutStep keeps drawn text out of the sentence
        // buffers.
        m_saved = s;
        m_offsetMode = true;
        s.x += commandValue(command, 1);
        s.y += commandValue(command, 2);
        break;
    case 'r':
        s = m_saved;
        m_fonts.updateCacheUsable(s);
        m_offsetMode = false;
        break;
    case 'p':
        // A page wait ends the no-wait mode that 'z' set and resets the speed. 'P' does the same
        // with its own hook and no title update; replayStep runs a recorded "p" in that form.
        s.noWaits = 0;
        s.speed = -1;
        if (!host.releaseMode())
            host.updateWindowTitle();
        callHook(host, hook::kPageWait, {});
        break;
    case 'P':
        s.noWaits = 0;
        s.speed = -1;
        callHook(host, hook::kPageWaitKeep, {});
        break;
    case 's':
        s.speed = commandValue(command, 1);
        break;
    case 't':
        if (!s.noWaits)
            host.setFrameWait(commandValue(command, 1));
        break;
    case 'v': {
        // A character that is no hex digit gives a negative value, which becomes 0 loops. "v1abc"
        // plays "abc" with loops 1.
        const int loops = command.size() > 1 ? std::max(base::hexDigit(command[1]), 0) : 0;
        host.playVoice(loops, command.size() > 2 ? command.substr(2) : std::string_view(), fromLog);
        break;
    }
    // Starts a fresh page: voices, text buffers, indent and cursor are reset before the hook is
    // called. When text overruns the area, layoutStep raises the same hook but leaves the buffers
    // and voices alone.
    case 'w':
        m_voices.clear();
        m_sentence.clear();
        m_firstLineText.clear();
        s.noWaits = 0;
        s.speed = -1;
        s.indent = 0;
        s.x = s.left;
        s.y = s.top;
        callHook(host, hook::kPageFull, {});
        m_onFirstLine = true;
        m_offsetMode = false;
        host.textLogNewEntry();
        break;
    case 'x':
        callHook(host, hook::kCommandX, {std::string(command.substr(1))});
        break;
    case 'z':
        s.noWaits = 1;
        break;
    case 'g': {
        std::vector<HookArg> args;
        // The hook gets the last word first, and words of -99 are left out: 1, 2 and four times
        // -99 arrive as 2, 1.
        for (int k = 6; k >= 1; --k) {
            const int32_t v = commandValue(command, k);
            if (v != -99)
                args.emplace_back(v);
        }
        host.callHook(hook::kCommandG, args);
        break;
    }
    default:
        host.debugLog(base::formatMessage(kUnknownCommand, {command}));
        break;
    }
}

// For factors other than 4 the width is measured on a copy with the cache flag off, so m_state
// keeps its flag for drawing.
int Console::layoutAdvance(std::string_view ch)
{
    const int factor = m_fonts.factor();
    if (factor != 4 && m_state.cacheUsable) {
        FontState plain = m_state;
        plain.cacheUsable = 0;
        return m_fonts.renderer().layoutAdvance(plain, ch, factor);
    }
    return m_fonts.renderer().layoutAdvance(m_state, ch, factor);
}

// Clears what belongs to one message. Forgetting the logged position lets the same script position
// log again when it is next run. m_inQuote is kept, so a quotation can span several messages.
void Console::finishMessage(std::string& pending)
{
    pending.clear();
    m_loggedPosition = nullptr;
    m_messageStarted = false;
    m_openingDeleted = m_closingDeleted = m_pairMode = false;
    m_unreadHook = false;
    m_speaker.clear();
}

// Does one step of a message: a hook, or one line drawn or fed. It returns true after such a step,
// with the unused text left in `pending` for the next call, and false only when `pending` was
// already empty.
bool Console::layoutStep(std::string& pending, int length, ConsoleHost& host)
{
    FontState& s = m_state;
    if (pending.empty()) {
        finishMessage(pending);
        return false;
    }
    if (pending.size() > kMaxMessage) {
        host.debugLog(base::formatMessage(kMessageCut, {std::string_view(pending).substr(0, 64)}));
        pending.resize(base::prefixWithin(pending, kMaxMessage).size());
    }
    // 2. The whole message goes to the history once.
    const void* position = host.codePosition();
    // Two guards are needed: the window and speaker steps return before m_messageStarted is set,
    // and during them only the remembered position stops a second record.
    if (!m_messageStarted && position != m_loggedPosition && logging()) {
        m_history.appendText(pending);
        m_loggedPosition = position;
    }
    // 3. The window opens first.
    if (!m_shown && !m_replayRuns) {
        // Returns before any text is taken, so the next call finds the message whole and goes on
        // past this step.
        host.rewind(length);
        m_shown = true;
        callHook(host, hook::kWindowOpen, {0, 0});
        return true;
    }
    // 4.
    if (containsChars(pending, kOpenQuote))
        m_inQuote = true;
    // Tested after the opening quote, so a message holding both leaves the flag off.
    if (containsChars(pending, kCloseQuote))
        m_inQuote = false;
    // 5. The speaker's name before the opening quote, at the message start.
    if (!m_messageStarted && m_fonts.services().settings.gameInt("NAMEPOPUP", 1) == 1) {
        const size_t q = findChars(pending, kOpenQuote);
        // The name is cut off and the quote becomes the first character. The next call then finds
        // q = 0 and goes on to the pairs below, as m_messageStarted is still false.
        if (q != std::string::npos && q > 0) {
            std::string name = pending.substr(0, q);
            pending.erase(0, q);
            m_speaker = name;
            host.rewind(length);
            callHook(host, hook::kSpeakerName, {std::move(name)});
            return true;
        }
        const std::string openParen = std::string(kOpenQuote) + std::string(kOpenParen);
        const std::string openDouble = std::string(kOpenQuote) + std::string(kOpenDoubleQuote);
        const std::string closeParen = std::string(kCloseParen) + std::string(kCloseQuote);
        const std::string closeDouble = std::string(kCloseDoubleQuote) + std::string(kCloseQuote);
        const std::string twoOpen = std::string(kOpenQuote) + std::string(kOpenQuote);
        const std::string twoClose = std::string(kCloseQuote) + std::string(kCloseQuote);
        // Offset 0 drops the quote and keeps the inner bracket; the closing pairs use offset 2 for
        // the same result. The flags remember the deleted quotes, because the voice records below
        // can no longer find them in the text.
        for (const std::string& pair : {openParen, openDouble}) {
            if (eraseIn(pending, pair, 0, 2))
                m_openingDeleted = m_pairMode = true;
        }
        for (const std::string& pair : {closeParen, closeDouble}) {
            if (eraseIn(pending, pair, 2, 2))
                m_closingDeleted = m_pairMode = true;
        }
        // Doubled quotes lose all four bytes, both characters of the pair.
        if (eraseIn(pending, twoOpen, 0, 4))
            m_openingDeleted = true;
        if (eraseIn(pending, twoClose, 0, 4))
            m_closingDeleted = true;
    }
    // Called once per message, after the name is split off and the pairs are reduced, so the
    // listener gets the text in that form.
    if (!m_messageStarted && m_messageListener && !host.choiceSkip())
        m_messageListener(m_speaker, pending);
    m_messageStarted = true;
    // 6. Page full.
    const bool choiceSkip = host.choiceSkip();
    // A line must fit by its full height: with top 0, area height 100 and font height 24, y = 76
    // still fits and 77 does not.
    if (s.y > s.top + s.areaHeight - s.height) {
        if (!choiceSkip) {
            const std::string report = base::formatMessage(kHamideout, {std::string_view(pending)});
            if (m_fonts.services().settings.gameInt("HAMIDEOUT", 1) == 1)
                host.scriptError(report);
            else
                host.debugLog(report);
        }
        // Nothing has been taken from `pending`, so the next call draws the same text from the top
        // of the area.
        s.y = s.top;
        s.x = s.left;
        s.indent = 0;
        host.rewind(length);
        if (!choiceSkip)
            host.updateWindowTitle();
        callHook(host, hook::kPageFull, {});
        return true;
    }
    std::string line;
    if (choiceSkip) {
        // 7. Skipping to a choice throws the text away.
        pending.clear();
        // `line` stays empty, so step 11 follows: it feeds a line, raises the unread hook if this
        // was set, and finishes the message.
        if (!host.lineAlreadyRead())
            m_unreadHook = true;
    } else {
        // 8. Spaces at the start of an indented line.
        base::SettingsAccess& settings = m_fonts.services().settings;
        const bool spaceIndent = settings.gameInt("SPACEINDENT", 1) == 1;
        // True only while the cursor stands exactly at the indent, so spaces in the middle of a
        // line survive.
        if (spaceIndent && s.indent != 0 && s.x == s.left + s.indent) {
            const std::string_view kept = stripIndentSpaces(pending);
            pending.erase(0, pending.size() - kept.size());
        }
        // 9. Build the line.
        ensureTables();
        LineRules rules;
        rules.kinsokuType = settings.gameInt("KINSOKU_TYPE", 0);
        rules.spaceIndent = spaceIndent;
        rules.indentOffset = settings.gameInt("INDENTOFFSET", 0);
        rules.lineStart = &*m_lineStart;
        rules.lineEnd = &*m_lineEnd;
        // The second value is the room left on this line: left 10, width 400 and x 110 give 300.
        LineRequest request {pending, s.left + s.areaWidth - s.x, s.width, s.indent, m_pairMode};
        const LineBreak br = breakLine(request, rules, [this](std::string_view ch) { return layoutAdvance(ch); });
        s.indent = br.indent;
        line = pending.substr(0, br.bytes);
        // br.bytes counts raw text, so the cut comes before displayForm replaces characters.
        pending.erase(0, br.bytes);
        // Only a line that leaves text behind gets an override. Step 13 takes it once and sets it
        // back to -1, meaning none.
        if (!pending.empty() && s.proportional)
            m_widthOverride = s.left + s.areaWidth - s.x;
        // 10.
        line = displayForm(line);
    }
    // 11. Nothing fits (or nothing is left): a line feed.
    if (line.empty()) {
        // Text that found no room stays in `pending` and is tried again at the start of the next
        // line.
        host.rewind(length);
        s.x = s.left + s.indent;
        s.y += s.linePitch;
        m_onFirstLine = false;
        if (m_unreadHook) {
            m_unreadHook = false;
            callHook(host, hook::kUnreadSkipped, {});
        }
        if (pending.empty())
            finishMessage(pending);
        return true;
    }
    // 12. The page's text buffers and the voice records.
    if (m_loggingOff <= 0 && !m_offsetMode) {
        // m_sentence runs on over line breaks, while m_firstLineText stops at the first feed.
        appendBuffer(m_sentence, line);
        if (m_onFirstLine)
            appendBuffer(m_firstLineText, line);
    }
    if (containsChars(line, kOpenQuote) || m_openingDeleted) {
        m_openingDeleted = false;
        m_voices.openAt(s.y);
    }
    // 13. Draw.
    graphics::Rect drawn {s.x, s.y, 0, 0};
    int advance = 0;
    const int override = m_widthOverride;
    m_widthOverride = -1;
    if (graphics::Page* page = m_fonts.services().graphics.pages().find(s.page))
        advance = m_fonts.RenderText(s, *page, line, &drawn, override);
    else
        advance = override >= 0 ? override + 1 : m_fonts.MeasureText(s, line);
    // 14.
    if (containsChars(line, kCloseQuote) || (m_closingDeleted && pending.empty()))
        m_voices.closeLast(s.y, s.linePitch);
    // 15.
    if (pending.empty()) {
        // The cursor stays behind the last piece, so a following message continues on the same
        // line.
        finishMessage(pending);
        s.x += advance;
    } else {
        // Moved only now, because the voice records above need the y of the line just drawn.
        s.x = s.left + s.indent;
        s.y += s.linePitch;
        m_onFirstLine = false;
    }
    // 16.
    host.rewind(length);
    callHook(host, hook::kLineDrawn, {s.noWaits, drawn.h, drawn.w, drawn.y, drawn.x, s.page});
    return true;
}

// Replays the history one entry per call; the caller repeats it while it returns Again. Text
// entries go into `pending` and are laid out by later calls, while commands are run at once.
Console::ReplayResult Console::replayStep(int32_t start, std::string& pending, ConsoleHost& host)
{
    constexpr int kCallLength = 8;
    // layoutStep returns false only for empty text, so no entry is read before the previous text
    // is used up.
    if (!pending.empty() && layoutStep(pending, kCallLength, host))
        return ReplayResult::Again;
    // `start` counts only on the call that begins a replay. -1 and -2 look up a page start in the
    // history, and other values are positions in it; -1 also turns off the stricter "n" handling
    // below.
    if (!m_replayRuns) {
        m_replayRuns = 1;
        m_pageWaitSeen = false;
        m_replayFine = true;
        m_replayFirst = true;
        m_replayPosition = start;
        if (start == -1) {
            m_replayRuns = -1;
            m_replayFine = false;
            m_replayPosition = m_history.previousPageStart(-1, false);
        } else if (start == -2) {
            m_replayRuns = -1;
            m_replayPosition = m_history.previousPageStart(-2, true);
        }
    }
    auto end = [&] {
        m_voices.finishLast(m_state.y, m_state.linePitch);
        // Clearing this lets ordinary commands, show and hide work again.
        m_replayRuns = 0;
        m_replayPosition = 0;
        m_state.noWaits = 0;
        return ReplayResult::Ended;
    };
    // Also ends the replay when the page lookup gave no position inside the history.
    if (m_replayPosition < 0 || m_replayPosition >= MessageHistory::kSize)
        return end();
    const auto entry = m_history.entryAt(m_replayPosition);
    if (!entry)
        return end();
    const bool first = m_replayFirst;
    auto advance = [&] {
        m_replayPosition += entry->size;
        m_replayFirst = false;
        host.rewind(kCallLength);
    };
    if (!entry->command) {
        pending.assign(entry->text);
        advance();
        return ReplayResult::Again;
    }
    const std::string_view cmd = entry->text;
    // A "w" closes the replayed page, but as the first entry it is merely skipped below.
    if (!first && cmd == "w")
        return end();
    if (m_replayFine) {
        // A leading line feed would push the page down by one line; after a page wait, an "n"
        // marks the end of the replayed part.
        if (first && cmd == "n") {
            advance();
            return ReplayResult::Again;
        }
        if (m_pageWaitSeen && cmd == "n")
            return end();
    }
    if (cmd == "p") {
        m_pageWaitSeen = true;
        advance();
        execute("P", true, host);
    } else if (cmd.empty() || cmd[0] == 'c' || cmd == "w") {
        // Recorded colour commands are passed over, so replayed text keeps the colour already set.
        advance();
    } else if (cmd[0] == 'v') {
        // The voice is noted for the page even when no-wait mode keeps it from being played.
        m_voices.addVoice(cmd.size() > 2 ? cmd.substr(2) : std::string_view());
        const std::string voice(cmd);
        advance();
        if (!m_state.noWaits)
            execute(voice, true, host);
    } else {
        // `cmd` is only a view, and execute can append to the history, so it is given a copy.
        const std::string copy(cmd);
        advance();
        execute(copy, true, host);
    }
    return ReplayResult::Again;
}

// Drops the window, message and replay flags; the font state, cursor and text buffers are left
// untouched.
void Console::reset()
{
    m_fonts.releaseLineMask();
    m_shown = false;
    m_skipFirstLineFeed = false;
    m_loggingOff = 0;
    m_widthOverride = -1;
    m_loggedPosition = nullptr;
    m_messageStarted = false;
    m_openingDeleted = m_closingDeleted = m_pairMode = m_unreadHook = false;
    m_replayRuns = 0;
    m_replayPosition = 0;
}

// Builds the text that execute takes apart: a 'c' control with 255 and 0 becomes
// "c0x000000ff0x00000000".
std::string controlCommand(std::string_view control, std::span<const ControlValue> values)
{
    if (control.empty())
        return {};
    std::string out(1, control[0]);
    // Missing values and text in a number's place count as 0.
    auto number = [&](size_t i) { return i < values.size() && !values[i].isText ? values[i].number : 0; };
    switch (control[0]) {
    case 'c':
    case 'l':
    case 'o':
        out += hexWord(number(0)) + hexWord(number(1));
        return out;
    case 's':
    case 't':
        out += hexWord(number(0));
        return out;
    case 'g':
        for (size_t i = 0; i < 6; ++i)
            out += hexWord(number(i));
        return out;
    case 'f': {
        // The face is the text among the values; the numbers follow in order.
        std::string face;
        std::vector<int32_t> numbers;
        for (const ControlValue& v : values) {
            if (v.isText && face.empty())
                face = v.text;
            else if (!v.isText)
                numbers.push_back(v.number);
        }
        // Exactly four words, so the face always starts at byte 41. A lone 24 is padded with -1,
        // which execute reads as width 12 with pitch and proportional unchanged.
        numbers.resize(4, -1);
        for (int32_t n : numbers)
            out += hexWord(n);
        out += face;
        return out;
    }
    case 'x':
        if (!values.empty())
            out += values[0].isText ? values[0].text : std::to_string(values[0].number);
        return out;
    default:
        // Letters without a case here pass through whole, with `values` ignored.
        return std::string(control);
    }
}

} // namespace quoril::text
