// The program: start-up in its order, the run loop with restarts and
// loads, the exit sequence, and what the general system calls ask of the
// window. One Program runs one game on one platform and window.
#pragma once

#include "graphics/presentation.h"
#include "graphics/screen_presenter.h"
#include "platform/headless/headless_clock.h"
#include "platform/instance_lock.h"
#include "platform/window.h"
#include "runtime/report_window.h"
#include "runtime/shell_link.h"
#include "shell/cycle_host.h"
#include "shell/engine.h"
#include "shell/handler_chain.h"
#include "shell/input_areas.h"
#include "shell/input_events.h"
#include "shell/input_state.h"
#include "shell/joystick.h"
#include "shell/main_window.h"
#include "shell/pointer_tracking.h"
#include "shell/program_options.h"
#include "shell/screen_modes.h"
#include "shell/shell_state.h"
#include "shell/system_requests.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quoril::shell {

class Program final : public runtime::DisplayControl,
                      public runtime::WindowControl,
                      public runtime::SettingsDialogs,
                      public runtime::ProgramExit,
                      public runtime::ReportWindow {
public:
    // The platform, window and lock must outlive the program. `stepped` is
    // the headless clock that --fixed-step advances (nullptr otherwise);
    // `audio` the sound device (nullptr: sound nobody hears).
    Program(platform::Platform& platform, platform::Window& window, platform::InstanceLock& lock,
        ProgramOptions options, platform::HeadlessClock* stepped = nullptr, platform::AudioSink* audio = nullptr);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up, then the run loop until the exit sequence ends it; returns
    // the exit status (0 after the exit sequence, -1 (255) without the
    // settings file, 0 for a second instance).
    int run();

    // Parts of the program, for the shell's handlers and the tests.
    Engine& engine() { return m_engine; }
    runtime::ScriptRuntime& runtime() { return m_engine.runtime(); }
    platform::Platform& platform() { return m_platform; }
    platform::Window& window() { return m_window; }
    InputState& input() { return m_input; }
    Joystick& joystick() { return m_joystick; }
    InputAreas& inputAreas() { return m_areas; }
    PointerTracking& pointerTracking() { return m_tracking; }
    HandlerChain& chain() { return m_chain; }
    SystemRequests& requests() { return m_requests; }
    ShellState& state() { return m_state; }
    CycleHost& host() { return m_host; }
    graphics::Presentation& presentation() { return m_presentation; }
    ScreenModes& screenModes() { return m_screenModes; }
    // Frames presented so far (--frames counts them).
    int64_t presentedFrames() const { return m_screenPresenter.presentedFrames(); }
    const ProgramOptions& options() const { return m_options; }

    // The exit sequence (stores the window state first). Ends the run: the
    // run loop returns once the cycle notices.
    void exitSequence() override;
    // Stores the window state (crash flag cleared, WinStat, difficulty,
    // speed, always-on-top and the position).
    void storeWindowState();
    // Menu refresh: checks and greying from the running state.
    void refreshMenu();
    // The running state the menu shows, read afresh (the keys ask it too).
    const MenuStates& currentMenuStates();
    // F5 and the capture command: 0 when a file was written, else -1.
    int screenCapture();
    // A command whose subsystem is not built yet: said in the debug log
    // (and on standard error when headless), never dropped without a word.
    void notBuilt(const char* what);
    // The window title (CP932); silent in release mode and while
    // choiceSkip is on.
    void showTitle(const std::string& cp932);
    // The version command's "%s(%d)" of the current position.
    void showPositionInTitle();
    // The debug log's path (UTF-8).
    std::string logPath() const;
    // Adds an exit step, run in the order added by the exit sequence
    // before the runtime is released (read marks, system file, ...).
    void addExitStep(std::string name, std::function<void()> step);

    // runtime::DisplayControl, WindowControl and SettingsDialogs.
    int32_t screenPage() override { return m_presentation.frontHandle(); }
    int32_t fullScreenWidth(int32_t, int32_t) override { return m_presentation.screenSize().width; }
    int32_t fullScreenHeight(int32_t, int32_t) override { return m_presentation.screenSize().height; }
    void setDisplayPicture(const runtime::DisplayRequest& r) override
    {
        m_screenModes.displayPicture(r.width, r.height);
    }
    void resizeGame(const runtime::DisplayRequest& r, int32_t a, int32_t b, int32_t w, int32_t h) override
    {
        m_screenModes.resizeGame(r.width, r.height, a, b, w, h);
    }
    void allowFileDrop(bool allow) override;
    void openSoundSettings() override { notBuilt("サウンド設定"); }
    void openSpeedSettings() override { notBuilt("スピード設定"); }

    // runtime::ReportWindow: the title as the boxes' caption, and the exit
    // after Cancel in an error box.
    std::string caption() override;
    void exitAfterCancel() override;

    // The game reset before a new game and before every load, in its order
    // (requests and save flags, read marks, input and skip modes, sound,
    // sprites, events, message window and timing, system file, globals,
    // snapshot and history, a fresh main thread, the menu).
    void resetGameState();

private:
    int startUp();
    int runLoop();
    void createWindow();
    void adjustMenu();
    bool runGlobalInit();
    // The start-up pre-render of the glyph caches the settings file names,
    // showing its progress.
    void prerenderGlyphCaches();
    // The releases of the exit sequence, once no script code runs.
    void releaseAll();
    void stopScreenShake();
    // Raises the start event with the loaded flag and the message-window flag.
    void raiseStartEvent(int loaded, int messageWindowOpen);
    // --screenshot: the front page as a PNG file; false when it cannot be written.
    bool writeScreenshot();

    platform::Platform& m_platform;
    platform::Window& m_window;
    platform::InstanceLock& m_lock;
    ProgramOptions m_options;
    Engine m_engine;
    ShellState m_state;
    SystemRequests m_requests;
    CycleHost m_host;
    InputState m_input;
    Joystick m_joystick;
    HandlerChain m_chain;
    MainWindow m_main;
    InputEvents m_inputEvents;
    InputAreas m_areas;
    PointerTracking m_tracking;
    graphics::Presentation m_presentation;
    graphics::ScreenPresenter m_screenPresenter;
    ScreenModes m_screenModes;
    int m_storedWindowState = 0;
    bool m_screenshotFailed = false;
    struct ExitStep {
        std::string name;
        std::function<void()> run;
    };
    std::vector<ExitStep> m_exitSteps;
    bool m_exitDone = false;
    // Set when the global initialisation ends: the first game reset after it
    // leaves its music playing.
    bool m_musicOfInitPlays = false;
    bool m_released = false;
};

} // namespace quoril::shell
