// What the scheduling cycle gets from the program: the message pump with
// the replayed and recorded events, the input tests, requests, the run
// limits of the command line, and the idle wait. Frames come from the
// graphics' screen presenter.
#pragma once

#include "platform/file_system.h"
#include "runtime/compiler_notices.h"
#include "runtime/idler.h"
#include "runtime/input_source.h"
#include "runtime/menu_requests.h"
#include "shell/event_script.h"
#include "shell/input_state.h"

#include <memory>
#include <string>

namespace quoril::platform {
class HeadlessClock;
}

namespace quoril::shell {

class Program;

class CycleHost final : public runtime::InputSource,
                        public runtime::MenuRequests,
                        public runtime::Idler,
                        public runtime::CompilerNotices,
                        public InputHost {
public:
    CycleHost(Program& program, platform::HeadlessClock* stepped) : m_program(program), m_stepped(stepped) {}

    // Reads the --input file; false with `error` set when it cannot be used.
    bool loadReplay(const std::string& path, std::string& error);
    // Opens the --record file; false when it cannot be written.
    bool startRecording(const std::string& path);

    // Takes every waiting window event (and replayed events that are due)
    // through the handler chain; returns how many were handled.
    int pump();

    // runtime::InputSource.
    void pollJoystick() override;
    void pumpMessages() override { pump(); }
    void refreshInput() override;
    int32_t takePress(int code, int32_t since) override;
    bool downOrPressedWithin(int code, int32_t withinMs) override;
    bool capsLockToggle() override;
    void setCapsLockToggle(bool on) override;
    bool inputBlocked() override { return blocked(); }
    bool ctrlHeld() override;
    void consumeLeftClick() override;
    void resetInputState() override;
    // runtime::MenuRequests.
    void menuModeCheck() override;
    bool loadRequested() override;
    bool titleRequested() override;
    void refreshMenu() override;
    // runtime::Idler.
    bool idle(int32_t ms) override;
    // runtime::CompilerNotices: pumps, and takes the compiler's notice.
    bool compileDone() override;

    // InputHost.
    int32_t pressTime() override;
    const graphics::PointerMapping* pointerMapping() override;
    bool choiceSkip() override;
    bool autoActive() override;
    void setSkipMode(int mode) override;
    void skipModesOff() override;
    bool blocked() override;

    // Whether a limit of the command line ended the run.
    bool limitReached() const { return m_limitReached; }

private:
    void record(const TimedEvent& event);
    void checkLimits();
    // How long the cycle may wait for an event: -1 when a thread can run now.
    int32_t idleWaitMs();

    Program& m_program;
    platform::HeadlessClock* m_stepped;
    EventScript m_replay;
    size_t m_replayNext = 0;
    std::unique_ptr<platform::OutputFile> m_record;
    platform::PadState m_lastPad;
    platform::PadState m_replayPad;
    bool m_replayHasPad = false;
    bool m_limitReached = false;
};

} // namespace quoril::shell
