// The wait system calls, and the calls of the skip modes and the game clock.
#include "runtime/clock_calls.h"

#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <algorithm>

namespace quoril::runtime {

namespace {

constexpr int32_t kReleaseWindowMs = 15;

class ClockCalls final : public CallArea {
public:
    explicit ClockCalls(ScriptRuntime& runtime) : m_runtime(runtime), m_s(runtime.scheduler()) {}

    // Wait (ms): a time, forever (negative), or a no-update slice (0 with
    // the setting, or -2). Skipping ends the main thread's waits at once.
    void wait(CallContext& c)
    {
        ScriptFrame& f = c.thread().current();
        int32_t now = m_s.cycleGameTime();
        if (f.waitUntil == 0) {
            int32_t ms = c.argInt(1);
            int32_t deadline = 0;
            if (ms >= 0) {
                deadline = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms));
                if (ms == 0 && m_runtime.settings().gameInt("NOUPDATEONWAIT0", 0) != 0)
                    m_s.setNoUpdate(true);
            } else if (ms == -2) {
                m_s.setNoUpdate(true);
                deadline = now - 10;
            } else {
                c.waitUntil(-1);
                return;
            }
            c.waitUntil(avoidSpecial(deadline));
            return;
        }
        bool done = false;
        bool isMain = c.thread().number == 0;
        SkipModes& m = m_s.modes();
        if (c.thread().state != kThreadRunning) {
            done = true;
        } else if (m.skipLock == 0) {
            bool readSkipping = m_s.capsRead() || m.readSkip;
            if (m.forceSkip || m.choiceSkip) {
                done = isMain;
            } else if (readSkipping && m.alreadyRead) {
                if (m_s.capsRead() && m_s.input().downOrPressedWithin(InputCode::kRightButton, 0))
                    m_s.capsReadCancel();
                else
                    done = isMain;
            } else if ((m_s.capsAuto() || m.autoMode) && m.autoPermitted) {
                done = isMain;
            } else if (readSkipping && !m.alreadyRead) {
                m.readSkip = false;
            }
        }
        if (!done && f.waitUntil != -1)
            done = m_s.deadlineReached(f.waitUntil);
        if (!done) {
            c.waitUntil(f.waitUntil);
            return;
        }
        f.clearWait();
        m_s.setNoUpdate(false);
        c.returnInt(0);
    }

    // Wait until base + duration, keeping chained steps on schedule.
    void waitFrom(CallContext& c)
    {
        ScriptFrame& f = c.thread().current();
        int32_t now = m_s.cycleGameTime();
        if (f.waitUntil == 0) {
            int32_t base = c.argInt(1);
            int32_t duration = c.argInt(2);
            int64_t apart = int64_t(now) - base;
            int32_t deadline = (apart < 0 ? -apart : apart) < int64_t(duration) * 10
                ? static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(duration))
                : static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(duration));
            c.waitUntil(avoidSpecial(deadline));
            return;
        }
        if (!m_s.deadlineReached(f.waitUntil)) {
            c.waitUntil(f.waitUntil);
            return;
        }
        int32_t deadline = f.waitUntil;
        f.clearWait();
        c.returnInt(std::max(deadline, now - 10));
    }

    // Wait for the next presented frame.
    void waitFrame(CallContext& c)
    {
        ScriptFrame& f = c.thread().current();
        int32_t now = m_s.cycleGameTime();
        if (f.waitUntil == 0) {
            f.waitFrame = m_s.frameCounter();
            bool noForce = c.argc() >= 2 && c.argInt(2) != 0;
            if (!noForce)
                m_s.forceNextFrame();
            c.waitUntil(avoidSpecial(now + 1));
            return;
        }
        if (m_s.presenter().compositionBusy() || (now > f.waitUntil && m_s.frameCounter() != f.waitFrame)) {
            f.clearWait();
            c.returnInt(0);
            return;
        }
        c.waitUntil(avoidSpecial(now + 1));
    }

    // Wait for a button or one of the keys 33, 34 and 147; the result says which.
    void waitInput(CallContext& c)
    {
        ScriptFrame& f = c.thread().current();
        int32_t now = m_s.cycleGameTime();
        if (f.waitUntil == 0) {
            for (int code : {InputCode::kPageUp, InputCode::kPageDown, InputCode::kSpaceErase})
                m_s.input().takePress(code, INT32_MIN);
        } else if (now < f.waitUntil) {
            c.waitUntil(f.waitUntil); // tested at most once per millisecond
            return;
        }
        int32_t mask = inputMask(c.thread());
        if (mask != 0) {
            ScriptThread& t = c.thread();
            t.leftFlag = t.rightFlag = t.middleFlag = 0;
            f.clearWait();
            c.returnInt(mask);
            return;
        }
        c.waitUntil(avoidSpecial(now + 1));
        f.waitsForInput = true;
    }

    // Wait until every button (and 147) is released.
    void waitRelease(CallContext& c)
    {
        ScriptFrame& f = c.thread().current();
        int32_t now = m_s.cycleGameTime();
        if (f.waitUntil != 0 && now < f.waitUntil) {
            c.waitUntil(f.waitUntil);
            return;
        }
        for (int code : {InputCode::kLeftButton, InputCode::kRightButton, InputCode::kMiddleButton,
                 InputCode::kSpaceErase}) {
            if (m_s.input().downOrPressedWithin(code, kReleaseWindowMs)) {
                c.waitUntil(avoidSpecial(now + 1));
                return;
            }
        }
        ScriptThread& t = c.thread();
        t.leftFlag = t.rightFlag = t.middleFlag = 0;
        f.clearWait();
        c.returnInt(0);
    }

    void inputNow(CallContext& c) { c.returnInt(inputMask(c.thread())); }

    void skipOff(CallContext& c) { setMode(c, 0); }
    void skipDefault(CallContext& c) { setMode(c, 1); }
    void skipRead(CallContext& c) { setMode(c, 2); }
    void skipAuto(CallContext& c) { setMode(c, 3); }
    void skipForce(CallContext& c) { setMode(c, 4); }

    void skipToChoice(CallContext& c)
    {
        if (m_s.modes().nextChoiceAvailable) {
            m_s.input().consumeLeftClick();
            m_s.SetSkipMode(6);
        }
        c.returnInt(0);
    }

    void endChoiceSkip(CallContext& c)
    {
        if (m_s.modes().choiceSkip) {
            m_s.SetSkipMode(7);
            c.returnInt(1);
        } else {
            c.returnInt(0);
        }
    }

    void choiceSkipping(CallContext& c) { c.returnInt(m_s.modes().choiceSkip ? 1 : 0); }

    void modeMask(CallContext& c)
    {
        SkipModes& m = m_s.modes();
        if (m_s.input().ctrlHeld())
            c.returnInt(0);
        else
            c.returnInt((m.forceSkip ? 1 : 0) + (m.readSkip ? 2 : 0) + (m.autoMode ? 4 : 0));
    }

    void setModeMask(CallContext& c)
    {
        int32_t mask = c.argInt(1);
        SkipModes& m = m_s.modes();
        m.forceSkip = mask & 1;
        m.readSkip = mask & 2;
        m.autoMode = mask & 4;
        c.returnInt(0);
    }

    void isSkipping(CallContext& c) { c.returnInt(m_s.IsSkipping() ? 1 : 0); }
    void isAuto(CallContext& c) { c.returnInt(m_s.capsAuto() || m_s.modes().autoMode ? 1 : 0); }

    void permitAuto(CallContext& c)
    {
        m_s.modes().autoPermitted = c.argInt(1) != 0;
        c.returnInt(0);
    }

    void lockSkip(CallContext& c)
    {
        c.returnInt(m_s.modes().skipLock == 0 ? 1 : 0);
        ++m_s.modes().skipLock;
    }

    void unlockSkip(CallContext& c)
    {
        m_s.modes().skipLock = 0;
        c.returnInt(0);
    }

    void alreadyRead(CallContext& c) { c.returnInt(m_s.modes().alreadyRead ? 1 : 0); }

    void setFastMode(CallContext& c)
    {
        int32_t v = c.argInt(1);
        m_s.modes().fastModePreference = v != 0;
        m_runtime.settings().setUserInt("FastModeFlg_AR", v);
        c.returnInt(0);
    }

    void enableNextChoice(CallContext& c) { setFlag(c, m_s.modes().nextChoiceAvailable, true, false); }
    void disableNextChoice(CallContext& c) { setFlag(c, m_s.modes().nextChoiceAvailable, false, true); }
    void enablePreviousChoice(CallContext& c) { setFlag(c, m_s.modes().previousChoiceAvailable, true, false); }
    void disablePreviousChoice(CallContext& c) { setFlag(c, m_s.modes().previousChoiceAvailable, false, true); }

    void gameSpeed(CallContext& c)
    {
        m_s.setSpeed(static_cast<double>(c.argFloat(1)));
        c.returnInt(0);
    }

    void takeBackTime(CallContext& c)
    {
        m_s.takeBackCycleTime();
        c.returnInt(0);
    }

private:
    // 0 means "not waiting" and -1 "no time limit" in waitUntil; a real
    // deadline that happens to hit them is moved by a millisecond.
    static int32_t avoidSpecial(int32_t deadline) { return deadline == 0 || deadline == -1 ? deadline + 2 : deadline; }

    int32_t inputMask(ScriptThread& t)
    {
        InputSource& h = m_s.input();
        int32_t mask = (t.leftFlag ? 1 : 0) + (t.rightFlag ? 2 : 0) + (t.middleFlag ? 4 : 0);
        if (h.takePress(InputCode::kPageUp, INT32_MIN))
            mask += 8;
        if (h.takePress(InputCode::kPageDown, INT32_MIN))
            mask += 16;
        if (h.takePress(InputCode::kSpaceErase, INT32_MIN))
            mask += 32;
        return mask;
    }

    void setMode(CallContext& c, int mode)
    {
        m_s.SetSkipMode(mode);
        c.returnInt(0);
    }

    void setFlag(CallContext& c, bool& flag, bool value, bool returnPrevious)
    {
        bool previous = flag;
        flag = value;
        m_s.requests().refreshMenu();
        c.returnInt(returnPrevious ? (previous ? 1 : 0) : 0);
    }

    ScriptRuntime& m_runtime;
    Scheduler& m_s;
};

} // namespace

void registerClockCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<ClockCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::Clock);
    binder.bind<&ClockCalls::wait>(sys::wait, calls);
    binder.bind<&ClockCalls::waitFrom>(sys::wait_from, calls);
    binder.bind<&ClockCalls::waitFrame>(sys::wait_frame, calls);
    binder.bind<&ClockCalls::waitInput>(sys::wait_input, calls);
    binder.bind<&ClockCalls::waitRelease>(sys::wait_release, calls);
    binder.bind<&ClockCalls::inputNow>(sys::input_now, calls);
    binder.bind<&ClockCalls::skipOff>(sys::skip_off, calls);
    binder.bind<&ClockCalls::skipDefault>(sys::skip_default, calls);
    binder.bind<&ClockCalls::skipRead>(sys::skip_read, calls);
    binder.bind<&ClockCalls::skipAuto>(sys::skip_auto, calls);
    binder.bind<&ClockCalls::skipForce>(sys::skip_force, calls);
    binder.bind<&ClockCalls::skipToChoice>(sys::skip_to_choice, calls);
    binder.bind<&ClockCalls::endChoiceSkip>(sys::end_choice_skip, calls);
    binder.bind<&ClockCalls::choiceSkipping>(sys::is_choice_skip, calls);
    binder.bind<&ClockCalls::modeMask>(sys::skip_mode_mask, calls);
    binder.bind<&ClockCalls::setModeMask>(sys::set_skip_mode_mask, calls);
    binder.bind<&ClockCalls::isSkipping>(sys::is_skipping, calls);
    binder.bind<&ClockCalls::isAuto>(sys::is_auto, calls);
    binder.bind<&ClockCalls::permitAuto>(sys::permit_auto, calls);
    binder.bind<&ClockCalls::lockSkip>(sys::lock_skip, calls);
    binder.bind<&ClockCalls::unlockSkip>(sys::unlock_skip, calls);
    binder.bind<&ClockCalls::alreadyRead>(sys::already_read, calls);
    binder.bind<&ClockCalls::setFastMode>(sys::set_fast_mode, calls);
    binder.bind<&ClockCalls::enableNextChoice>(sys::enable_next_choice, calls);
    binder.bind<&ClockCalls::disableNextChoice>(sys::disable_next_choice, calls);
    binder.bind<&ClockCalls::enablePreviousChoice>(sys::enable_previous_choice, calls);
    binder.bind<&ClockCalls::disablePreviousChoice>(sys::disable_previous_choice, calls);
    binder.bind<&ClockCalls::gameSpeed>(sys::game_speed, calls);
    binder.bind<&ClockCalls::takeBackTime>(sys::take_back_time, calls);
}

} // namespace quoril::runtime
