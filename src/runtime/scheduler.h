// The scheduling cycle: the game clock, running every thread's slice,
// end processing, frame pacing, button handlers, and the skip and auto modes.
#pragma once

#include "base/service_slot.h"
#include "runtime/frame_presenter.h"
#include "runtime/idler.h"
#include "runtime/input_source.h"
#include "runtime/line_listener.h"
#include "runtime/menu_requests.h"
#include "runtime/variable_watch.h"

#include <cstdint>
#include <vector>

namespace quoril::runtime {

class ScriptRuntime;
struct ScriptThread;

// Process-wide skip and auto state.
struct SkipModes {
    bool forceSkip = false;
    bool readSkip = false;
    bool autoMode = false;
    bool choiceSkip = false;
    int32_t skipLock = 0;
    bool autoPermitted = false;
    bool alreadyRead = false; // set by each line marker
    bool nextChoiceAvailable = false;
    bool previousChoiceAvailable = false;
    bool fastModePreference = false; // "FastModeFlg_AR"
};

// The services of other subsystems that the cycle uses. The engine hands
// each one in (scheduler.services().input.set(&input)); until then each
// does nothing and reports no input, as an engine without a window would.
struct SchedulerServices {
    base::ServiceSlot<FramePresenter> presenter;
    base::ServiceSlot<InputSource> input;
    base::ServiceSlot<MenuRequests> requests;
    base::ServiceSlot<Idler> idler;
    base::ServiceSlot<VariableWatch> watch;
};

// The scheduler listens to the line markers: each one tells the skip modes
// whether its line was read before.
class Scheduler final : public LineListener {
public:
    explicit Scheduler(ScriptRuntime& runtime);

    void lineReached(ScriptThread& thread, ScriptFrame& frame) override;

    SchedulerServices& services() { return m_services; }
    FramePresenter& presenter() { return m_services.presenter.get(); }
    InputSource& input() { return m_services.input.get(); }
    MenuRequests& requests() { return m_services.requests.get(); }

    // Runs cycles until a cycle ends with run state 2 or 5, or no thread is
    // left (5). Returns 2 or 5.
    int32_t RunScripts();
    // One scheduling cycle; returns 2 or 5 when the run ends, else 0.
    int32_t runCycle();

    // The game time fixed at the start of the current cycle.
    int32_t cycleGameTime() const { return m_gameTime; }
    // The current game time, computed now.
    int32_t GameTime();
    int32_t realTime();

    bool IsSkipping();
    void SetSkipMode(int mode);
    SkipModes& modes() { return m_modes; }
    bool capsRead();
    bool capsAuto();

    // The frame-rate limiter: true when a frame is due now (always when
    // forced, unless composition is busy).
    bool frameDue(bool force);
    int32_t frameCounter() const { return m_frameCounter; }
    void forceNextFrame() { m_forceFrame = true; }
    // "MAX_FPS" and "AGGSKIP", read once at their first use.
    int32_t maxFps()
    {
        readSettings();
        return m_maxFps;
    }
    int32_t dropDivisor()
    {
        readSettings();
        return m_dropDivisor;
    }

    // Milliseconds the cycle may sleep: 0 while skipping or while a thread runs.
    int32_t SleepTime();

    bool noUpdate() const { return m_noUpdate; }
    void setNoUpdate(bool on) { m_noUpdate = on; }
    // Game speed: factor 1.0 is real time.
    void setSpeed(double factor);
    // Takes back the time the current cycle has used (at most 1000 ms).
    void takeBackCycleTime();
    // Reset timing at each game reset and at exit.
    void resetTiming();

    // Deadlines further than 12 hours from the game time count as reached.
    bool deadlineReached(int32_t deadline) const;

    // The caps-read cancel: pending presses of the buttons are taken,
    // read-skip goes off, and the Caps Lock toggle is switched off.
    void capsReadCancel();

private:
    bool capsReadCancelApplies();
    // Whether skipping substitutes a left press (with IsSkipping's effects).
    bool skipSubstitutesLeft() { return IsSkipping(); }
    void deliverPresses();
    void readSettings();

    ScriptRuntime& m_runtime;
    SchedulerServices m_services;
    SkipModes m_modes;

    int32_t m_gameTime = 0;
    int32_t m_offset = 0;
    int32_t m_speedBase = 0;
    double m_speedFactor = 1.0;
    bool m_noUpdate = false;

    int32_t m_frameCounter = 0;
    bool m_forceFrame = false;
    int32_t m_lastFrameReal = 0;
    int32_t m_maxFps = 80;
    int32_t m_dropDivisor = 0;
    int32_t m_capsMode = 0; // "CAPSMODE": 0 Caps Lock read-skips, 1 it runs auto mode
    bool m_settingsRead = false;

    std::vector<ScriptThread*> m_order;
};

} // namespace quoril::runtime
