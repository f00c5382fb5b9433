// The scheduling cycle, the game clock, frame pacing and the skip modes.
#include "runtime/scheduler.h"

#include "runtime/script_runtime.h"

#include <algorithm>
#include <cstdlib>

namespace quoril::runtime {

namespace {

constexpr int32_t kPressWindowMs = 60;
constexpr int32_t kCapsCancelWindowMs = 15;
// A deadline further ahead than this counts as already reached, so no wait can last longer than 12
// hours of game time.
constexpr int64_t kFarDeadlineMs = 43200000; // 12 hours
constexpr int32_t kNoUpdateLimitMs = 500;

// Pointers are compared as integers because they may belong to different buffers. A null on either
// side gives false, and so does a handler at or behind the position: only a handler still ahead
// can be jumped to.
bool before(const uint8_t* position, const uint8_t* handler)
{
    return handler && position && reinterpret_cast<uintptr_t>(position) < reinterpret_cast<uintptr_t>(handler);
}

} // namespace

Scheduler::Scheduler(ScriptRuntime& runtime) : m_runtime(runtime) {}

void Scheduler::lineReached(ScriptThread& thread, ScriptFrame& frame)
{
    // Only the main thread's lines are marked and change the flag: other
    // threads run beside the text and must not decide its skipping. An
    // object without read marks (a helper the story calls) leaves the flag
    // as the text of its callers set it; as the thread's only frame it
    // clears it.
    ReadMarks& marks = m_runtime.readMarks().get();
    if (thread.number == 0) {
        if (frame.object && frame.object->readMarks)
            m_modes.alreadyRead = marks.lineAlreadyRead(frame);
        else if (thread.depth == 0)
            m_modes.alreadyRead = false;
    }
    // Asked last and for every thread. It can only raise the flag, and it is the one way a line of
    // another thread changes it.
    if (marks.alwaysRead(frame))
        m_modes.alreadyRead = true;
}

void Scheduler::readSettings()
{
    if (m_settingsRead)
        return;
    m_settingsRead = true;
    base::SettingsAccess& s = m_runtime.settings();
    // The lower bound keeps 1000 / m_maxFps in frameDue from dividing by zero; the upper one keeps
    // frames at least 12 ms apart.
    m_maxFps = std::clamp(s.gameInt("MAX_FPS", 1000), 1, 80);
    int agg = s.gameInt("AGGSKIP", 0);
    // While skipping, one frame in this many is presented and 0 drops none: AGGSKIP 1 gives every
    // second frame, 2 every third, 3 or more every fourth.
    m_dropDivisor = agg <= 0 ? 0 : agg == 1 ? 2 : agg == 2 ? 3 : 4;
    m_modes.fastModePreference = s.userInt("FastModeFlg_AR", 0) != 0;
    m_capsMode = s.gameInt("CAPSMODE", 0);
}

int32_t Scheduler::realTime() { return static_cast<int32_t>(m_runtime.platform().clock.realMs()); }

// A speed base of 0 means normal speed, real time plus offset. Otherwise only the time since the
// base is scaled: base 1000, factor 2, offset 0 and real time 1500 give 1000 + 500 * 2 = 2000. The
// unsigned arithmetic lets the 32-bit values wrap without signed overflow.
int32_t Scheduler::GameTime()
{
    int32_t r = realTime();
    if (m_speedBase == 0)
        return static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(m_offset));
    double scaled = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(r) - static_cast<uint32_t>(m_speedBase))) *
        m_speedFactor;
    int64_t t = int64_t(m_speedBase) + static_cast<int64_t>(scaled) + m_offset;
    return static_cast<int32_t>(static_cast<uint32_t>(t));
}

void Scheduler::setSpeed(double factor)
{
    int32_t r = realTime();
    if (factor != 1.0) {
        // Fold the time run so far into the offset first, so changing from
        // one factor to another never makes the game time jump.
        if (m_speedBase != 0)
            m_offset = static_cast<int32_t>(static_cast<uint32_t>(m_gameTime) - static_cast<uint32_t>(r));
        // 0 is reserved for normal speed, so a real time of 0 becomes base 1 and the offset gives
        // the extra 1 back.
        m_speedBase = r == 0 ? 1 : r;
        if (m_speedBase != r)
            m_offset = static_cast<int32_t>(static_cast<uint32_t>(m_offset) - 1u);
    } else {
        // Picks the offset that continues from the cycle's time: game time 5000 at real time 3000
        // gives 2000, and 3000 + 2000 is 5000 again.
        m_offset = static_cast<int32_t>(static_cast<uint32_t>(m_gameTime) - static_cast<uint32_t>(r));
        m_speedBase = 0;
    }
    m_speedFactor = factor;
}

// Hides the time spent since the cycle was stamped by lowering the offset. With m_gameTime 5000
// and a clock at 5300, 300 is taken off and the clock reads 5000 again. At most 1000 ms are taken
// back per call, and a clock that went backwards changes nothing.
void Scheduler::takeBackCycleTime()
{
    int32_t d;
    if (m_noUpdate) {
        d = 0;
        if (std::abs(int64_t(GameTime()) - m_gameTime) > kNoUpdateLimitMs)
            m_noUpdate = false;
    } else {
        d = GameTime() - m_gameTime;
    }
    d = std::min(d, 1000);
    m_offset -= std::max(d, 0);
}

void Scheduler::resetTiming()
{
    m_noUpdate = false;
    m_speedFactor = 1.0;
    m_speedBase = 0;
    m_offset = 0;
    m_modes.skipLock = 0;
    input().resetInputState();
}

// The distance is taken in 64 bits so that far-apart times cannot overflow. A deadline exactly 12
// hours ahead still waits; one millisecond more counts as reached.
bool Scheduler::deadlineReached(int32_t deadline) const
{
    int64_t distance = int64_t(deadline) - m_gameTime;
    return distance <= 0 || distance > kFarDeadlineMs;
}

bool Scheduler::capsRead()
{
    readSettings();
    return m_capsMode == 0 && input().capsLockToggle() && !input().inputBlocked();
}

bool Scheduler::capsAuto()
{
    readSettings();
    return m_capsMode == 1 && input().capsLockToggle() && !input().inputBlocked();
}

// Mode 5 must be resolved before mode 1, because it can turn into 1: with TOVAMENU set and the
// fast mode preferred, 5 becomes 1 and then 2, read skip. Unlisted modes clear only the choice
// skip and leave the other three flags alone.
void Scheduler::SetSkipMode(int mode)
{
    readSettings();
    m_modes.choiceSkip = false;
    auto only = [&](bool force, bool read, bool automatic) {
        m_modes.forceSkip = force;
        m_modes.readSkip = read;
        m_modes.autoMode = automatic;
    };
    if (mode == 5)
        mode = m_runtime.settings().gameInt("TOVAMENU", 0) != 0 ? 1 : 4;
    if (mode == 1)
        mode = m_modes.fastModePreference ? 2 : 4;
    switch (mode) {
    case 0:
    case 7:
        only(false, false, false);
        break;
    case 2:
        only(false, true, false);
        break;
    case 3:
        only(false, false, true);
        break;
    case 4:
        only(true, false, false);
        break;
    case 6:
        only(true, false, false);
        m_modes.choiceSkip = true;
        break;
    default:
        break;
    }
}

bool Scheduler::capsReadCancelApplies()
{
    return capsRead() && input().downOrPressedWithin(InputCode::kRightButton, kCapsCancelWindowMs);
}

// The Caps Lock toggle has to go off along with readSkip, or capsRead() would keep the skip
// running. Taking all three buttons first uses up the cancelling click.
void Scheduler::capsReadCancel()
{
    for (int code : {InputCode::kRightButton, InputCode::kLeftButton, InputCode::kMiddleButton})
        input().takePress(code, INT32_MIN);
    m_modes.readSkip = false;
    input().setCapsLockToggle(false);
    input().pumpMessages();
}

// Not a pure query: reaching unread text ends readSkip, and a right click can cancel the Caps Lock
// skip. The lock beats every mode, and force and choice skip ignore whether the text was read. The
// Caps Lock toggle survives unread text, so that skip resumes at the next read line.
bool Scheduler::IsSkipping()
{
    if (m_modes.skipLock != 0)
        return false;
    if (m_modes.forceSkip || m_modes.choiceSkip)
        return true;
    if (capsRead() || m_modes.readSkip) {
        if (!m_modes.alreadyRead) {
            m_modes.readSkip = false;
            return false;
        }
        if (capsReadCancelApplies()) {
            capsReadCancel();
            return false;
        }
        return true;
    }
    return (capsAuto() || m_modes.autoMode) && m_modes.autoPermitted;
}

// The time is recorded only when a frame is granted, so refused calls do not push the next one
// back. At 60 fps the spacing is 1000 / 60 = 16 ms. `force` skips the spacing but not a busy or
// suspended presenter.
bool Scheduler::frameDue(bool force)
{
    readSettings();
    if (presenter().compositionBusy() || presenter().framesSuspended())
        return false;
    int32_t r = realTime();
    if (!force && r - m_lastFrameReal < 1000 / m_maxFps)
        return false;
    m_lastFrameReal = r;
    return true;
}

// The answer is 0 or 1 ms. A thread with waitUntil 0 forbids sleeping, -1 sets no limit, and a
// deadline already passed gives a negative value that is raised to 0.
int32_t Scheduler::SleepTime()
{
    if (IsSkipping())
        return 0;
    int32_t s = 1;
    for (ScriptThread* t : m_runtime.threads().snapshot()) {
        int32_t w = t->current().waitUntil;
        if (w == 0)
            return 0;
        if (w != -1)
            s = std::min(s, w - GameTime());
    }
    return std::max(s, 0);
}

// Expects m_order to hold the current threads; runCycle refreshes it just before the call.
void Scheduler::deliverPresses()
{
    input().refreshInput();
    int32_t since = m_gameTime - kPressWindowMs;
    int32_t left = input().takePress(InputCode::kLeftButton, since);
    int32_t right = input().takePress(InputCode::kRightButton, since);
    int32_t middle = input().takePress(InputCode::kMiddleButton, since);
    bool anyPress = left || right || middle;
    for (ScriptThread* t : m_order) {
        if (!t->alive)
            continue;
        if (left)
            t->leftFlag = left;
        if (right)
            t->rightFlag = right;
        if (middle)
            t->middleFlag = middle;
        if (!anyPress && !skipSubstitutesLeft())
            continue;
        // Callers' frames are served as well as the running one, outermost first, so a frame
        // further out can have its position moved while an inner one is still active.
        for (int d = 0; d <= t->depth; ++d) {
            ScriptFrame& f = t->frames[d];
            struct {
                bool pressed;
                const uint8_t* ScriptFrame::*handler;
            } const kinds[] = {{left != 0 || skipSubstitutesLeft(), &ScriptFrame::leftHandler},
                {right != 0, &ScriptFrame::rightHandler}, {middle != 0, &ScriptFrame::middleHandler}};
            for (const auto& k : kinds) {
                if (!k.pressed || !before(f.position, f.*k.handler))
                    continue;
                f.position = f.*k.handler;
                // Clearing all three handlers limits a frame to one jump per delivery, since the
                // remaining kinds then fail before(). Left is tried first, then right, then
                // middle.
                f.leftHandler = f.rightHandler = f.middleHandler = nullptr;
                f.waitUntil = 0;
                // Only the running frame uses up the press flags; a jump in an outer frame leaves
                // them set.
                if (d == t->depth)
                    t->leftFlag = t->rightFlag = t->middleFlag = 0;
            }
        }
    }
}

int32_t Scheduler::runCycle()
{
    readSettings();
    // The whole cycle shares this one time stamp. While m_noUpdate is set the stamp stays frozen,
    // and frames, polling and sleep are left out until the clock is more than 500 ms away from it.
    if (!m_noUpdate)
        m_gameTime = GameTime();
    ThreadList& threads = m_runtime.threads();
    const auto& snapshot = threads.snapshot();
    if (snapshot.empty())
        return kRunStop;
    // Slices may start threads (which changes the list); run the snapshot.
    m_order.assign(snapshot.begin(), snapshot.end());
    for (size_t i = 0; i < m_order.size(); ++i) {
        ScriptThread* t = m_order[i];
        // A slice run earlier in this loop may have ended the thread.
        if (!t->alive)
            continue;
        m_runtime.interpreter().runSlice(*t);
        int32_t state = m_runtime.runState();
        if (state == kRunLoadRequested || state == kRunStop)
            return state;
    }
    if (threads.needsEndProcessing())
        threads.endProcessing();

    if (!m_noUpdate) {
        if (frameDue(m_forceFrame)) {
            bool present = !m_modes.choiceSkip;
            bool readSkipping = capsRead() || m_modes.readSkip;
            if (readSkipping && !m_modes.alreadyRead) {
                m_modes.readSkip = false;
            } else if (present && m_dropDivisor != 0 && m_modes.skipLock == 0 &&
                m_frameCounter % m_dropDivisor != 0) {
                // Dropped frames are counted too, so with divisor 3 frames 0, 3 and 6 are
                // presented and those between may be dropped.
                bool drop = m_modes.forceSkip;
                if (!drop && readSkipping && m_modes.alreadyRead) {
                    if (capsReadCancelApplies())
                        capsReadCancel();
                    else
                        drop = true;
                }
                if (!drop && (capsAuto() || m_modes.autoMode) && m_modes.autoPermitted)
                    drop = true;
                present = !drop;
            }
            if (present)
                presenter().presentFrame();
            ++m_frameCounter;
            m_forceFrame = false;
            presenter().updateSoftwareCursor();
        }
        input().pollJoystick();
        input().pumpMessages();
        if (!presenter().compositionBusy()) {
            requests().menuModeCheck();
            // A load request wins over a title request when both are pending.
            if (requests().loadRequested())
                return kRunLoadRequested;
            if (requests().titleRequested())
                return kRunStop;
        }
    }

    const auto& fresh = threads.snapshot();
    if (fresh.empty()) {
        threads.collect();
        return kRunStop;
    }
    // Taken again so that threads started during the slices also receive this cycle's presses.
    m_order.assign(fresh.begin(), fresh.end());
    deliverPresses();
    threads.collect();

    if (m_noUpdate) {
        if (std::abs(int64_t(GameTime()) - m_gameTime) > kNoUpdateLimitMs)
            m_noUpdate = false;
        return kRunContinue;
    }
    m_services.watch->update();
    int32_t sleep = SleepTime();
    // The idler gets the waiting time first; the clock sleeps only if it declines.
    if (!m_services.idler->idle(sleep))
        m_runtime.platform().clock.sleepMs(sleep);
    return kRunContinue;
}

int32_t Scheduler::RunScripts()
{
    while (true) {
        int32_t state = runCycle();
        if (state == kRunLoadRequested || state == kRunStop) {
            // runCycle can return before its own collect(), so the threads that ended are
            // collected here.
            m_runtime.threads().collect();
            return state;
        }
    }
}

} // namespace quoril::runtime
