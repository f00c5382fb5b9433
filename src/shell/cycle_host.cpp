// The message pump with replay and recording, the cycle's input tests,
// the command line's run limits and the idle wait.
#include "shell/cycle_host.h"

#include "platform/headless/headless_clock.h"
#include "platform/virtual_keys.h"
#include "shell/program.h"

#include <algorithm>

namespace quoril::shell {

using platform::EventKind;

namespace {
// The longest single idle wait; the cycle then looks again (a deadline
// further than 12 hours counts as reached, so nothing waits that long).
constexpr int32_t kLongestIdleMs = 100;
constexpr int64_t kFarDeadlineMs = 43200000;

bool hasPosition(EventKind kind)
{
    return kind == EventKind::ButtonDown || kind == EventKind::ButtonUp || kind == EventKind::MouseMove;
}
} // namespace

bool CycleHost::loadReplay(const std::string& path, std::string& error)
{
    auto bytes = platform::readWholeFile(m_program.platform().files, path);
    if (!bytes) {
        error = "cannot be read";
        return false;
    }
    m_replay = parseEventScript(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!m_replay.error.empty()) {
        error = m_replay.error;
        return false;
    }
    m_replayNext = 0;
    return true;
}

bool CycleHost::startRecording(const std::string& path)
{
    m_record = m_program.platform().files.openWrite(path, platform::WriteMode::Truncate);
    if (!m_record)
        return false;
    static const char kHeader[] = "# quoril input events: game time in ms, then the event\n";
    m_record->write({reinterpret_cast<const uint8_t*>(kHeader), sizeof kHeader - 1});
    return true;
}

void CycleHost::record(const TimedEvent& event)
{
    if (!m_record)
        return;
    // A dropped path with a line break cannot be written as one line.
    if (!event.isPad && event.event.kind == EventKind::Drop &&
        event.event.text.find_first_of("\r\n") != std::string::npos)
        return;
    std::string line = formatEvent(event) + "\n";
    m_record->write({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

int CycleHost::pump()
{
    runtime::Scheduler& scheduler = m_program.runtime().scheduler();
    platform::Window& window = m_program.window();
    const graphics::PointerMapping& mapping = m_program.engine().graphics().pointerMapping();
    int32_t now = scheduler.cycleGameTime();
    while (m_replayNext < m_replay.events.size() && m_replay.events[m_replayNext].time <= now) {
        const TimedEvent& t = m_replay.events[m_replayNext++];
        if (t.isPad) {
            m_replayPad = t.pad;
            m_replayHasPad = true;
        } else if (hasPosition(t.event.kind)) {
            // Event files hold game pixels: the pointer goes to where that
            // pixel is shown in this window.
            platform::WindowEvent e = t.event;
            graphics::PagePoint at = mapping.pageToWindow(e.x, e.y);
            e.x = at.x;
            e.y = at.y;
            window.postEvent(e);
        } else {
            window.postEvent(t.event);
        }
    }
    int handled = 0;
    platform::WindowEvent e;
    while (!m_program.state().quitRequested && window.pollEvent(e)) {
        if (recordable(e.kind)) {
            TimedEvent t {now, false, e, {}};
            if (hasPosition(e.kind)) {
                graphics::PagePoint p = mapping.windowToPage(e.x, e.y);
                t.event.x = p.x;
                t.event.y = p.y;
            }
            record(t);
        }
        if (e.kind == EventKind::Quit) {
            m_program.state().quitRequested = true;
            m_program.state().exitCode = e.value;
            break;
        }
        m_program.chain().dispatch(e);
        ++handled;
    }
    // The compiler started on a dropped source tells its end by its exit
    // status, which becomes the notice the window handles next time.
    ShellState& s = m_program.state();
    platform::Processes& processes = m_program.platform().processes;
    if (s.dropCompiler >= 0 && processes.finished(s.dropCompiler)) {
        bool compiled = processes.exitStatus(s.dropCompiler) == 0;
        s.dropCompiler = -1;
        window.postEvent(platform::WindowEvent::of(compiled ? EventKind::CompileDone : EventKind::CompileFailed));
    }
    checkLimits();
    return handled;
}

void CycleHost::checkLimits()
{
    if (m_limitReached || m_program.state().quitRequested)
        return;
    const ProgramOptions& o = m_program.options();
    int32_t now = m_program.runtime().scheduler().cycleGameTime();
    if ((o.maxGameMs >= 0 && now >= o.maxGameMs) || (o.maxFrames >= 0 && m_program.presentedFrames() >= o.maxFrames)) {
        m_limitReached = true;
        m_program.exitSequence();
    }
}

void CycleHost::pollJoystick()
{
    platform::PadState pad = m_replayHasPad ? m_replayPad : m_program.window().pad();
    if (m_record && !(pad == m_lastPad)) {
        TimedEvent t;
        t.time = m_program.runtime().scheduler().cycleGameTime();
        t.isPad = true;
        t.pad = pad;
        record(t);
    }
    m_lastPad = pad;
    m_program.joystick().poll(pad, m_program.runtime().scheduler().realTime());
}

void CycleHost::menuModeCheck()
{
    runtime::ScriptRuntime& rt = m_program.runtime();
    SystemRequests& requests = m_program.requests();
    if (requests.takeArrival())
        rt.events().raiseAll(0x42629F01, {});
    SystemRequests::Actions actions;
    actions.raise = [&rt](uint32_t event, int argc, int32_t arg) {
        runtime::ScriptValue value = runtime::ScriptValue::makeInt(arg);
        rt.events().raiseAll(event, std::span<const runtime::ScriptValue>(&value, static_cast<size_t>(argc)));
    };
    actions.wideMode = [this] { return m_program.engine().config().store().readInt("WideMode", 0); };
    actions.saveLoad = [this](int code) {
        persist::SaveGames& saves = m_program.engine().saves();
        if (code == 2)
            saves.namedLoad();
        else if (code == 4)
            saves.namedSave();
        else if (code == 5)
            saves.quickLoad();
        else if (code == 6)
            saves.quickSave();
    };
    requests.process(actions);
}

bool CycleHost::loadRequested() { return m_program.runtime().runState() == runtime::kRunLoadRequested; }

bool CycleHost::titleRequested()
{
    ShellState& s = m_program.state();
    return s.titleRequested || s.quitRequested;
}

void CycleHost::refreshInput() { m_program.input().refreshSnapshot(); }

int32_t CycleHost::takePress(int code, int32_t since) { return m_program.input().takePressSince(code, since); }

bool CycleHost::downOrPressedWithin(int code, int32_t withinMs)
{
    return m_program.input().downOrPressedWithin(code, m_program.runtime().scheduler().cycleGameTime(), withinMs);
}

bool CycleHost::capsLockToggle() { return m_program.input().capsLockToggle(); }

void CycleHost::setCapsLockToggle(bool on) { m_program.input().setCapsLockToggle(on); }

bool CycleHost::ctrlHeld()
{
    return m_program.input().downLive(platform::Vk::kControl) || m_program.window().keyHeld(platform::Vk::kControl);
}

void CycleHost::consumeLeftClick() { m_program.input().takePressSince(Code::kLeft, INT64_MIN); }

void CycleHost::refreshMenu() { m_program.refreshMenu(); }

bool CycleHost::compileDone()
{
    pump();
    bool done = m_program.state().compileDone;
    m_program.state().compileDone = false;
    return done;
}

void CycleHost::resetInputState()
{
    m_program.input().reset();
    m_program.window().setCursorVisible(!m_program.state().cursorHidden);
}

int32_t CycleHost::idleWaitMs()
{
    runtime::ScriptRuntime& rt = m_program.runtime();
    runtime::Scheduler& scheduler = rt.scheduler();
    if (scheduler.IsSkipping())
        return -1;
    int32_t now = scheduler.GameTime();
    int64_t wait = kLongestIdleMs;
    for (runtime::ScriptThread* t : rt.threads().snapshot()) {
        const runtime::ScriptFrame& f = t->current();
        if (f.waitUntil == 0)
            return -1;
        if (f.waitUntil == -1 || f.waitsForInput)
            continue;
        int64_t d = int64_t(f.waitUntil) - now;
        if (d <= 0 || d > kFarDeadlineMs)
            return -1;
        wait = std::min(wait, d);
    }
    if (m_replayNext < m_replay.events.size())
        wait = std::min<int64_t>(wait, int64_t(m_replay.events[m_replayNext].time) - now);
    const ProgramOptions& o = m_program.options();
    if (o.maxGameMs >= 0)
        wait = std::min<int64_t>(wait, o.maxGameMs - now);
    return static_cast<int32_t>(wait);
}

bool CycleHost::idle(int32_t ms)
{
    // A headless sound device mixes up to the clock here, once per cycle;
    // a card's device only hands over the stream thread's reports.
    m_program.engine().sound().pump();
    if (m_stepped) {
        // The fixed step: game time moves by the same amount every cycle,
        // so a run is the same however fast the machine is.
        m_stepped->advance(static_cast<uint32_t>(m_program.options().fixedStepMs));
        return true;
    }
    if (ms <= 0)
        return false;
    // Nothing can run before a known time: wait for it, or for the next
    // window event, instead of waking every millisecond. Game time is real
    // time, so the clock and every wait read the same as with short sleeps.
    int32_t wait = idleWaitMs();
    if (wait <= 1)
        return false;
    if (m_program.options().headless) {
        m_program.platform().clock.sleepMs(wait);
        return true;
    }
    m_program.window().waitForEvent(wait);
    return true;
}

int32_t CycleHost::pressTime() { return m_program.runtime().scheduler().cycleGameTime(); }

const graphics::PointerMapping* CycleHost::pointerMapping() { return &m_program.engine().graphics().pointerMapping(); }

bool CycleHost::choiceSkip() { return m_program.runtime().scheduler().modes().choiceSkip; }

bool CycleHost::autoActive()
{
    runtime::Scheduler& s = m_program.runtime().scheduler();
    return s.modes().autoMode || s.capsAuto();
}

void CycleHost::setSkipMode(int mode) { m_program.runtime().scheduler().SetSkipMode(mode); }

void CycleHost::skipModesOff() { m_program.runtime().scheduler().SetSkipMode(0); }

bool CycleHost::blocked() { return m_program.requests().lockInForce(); }

} // namespace quoril::shell
