// Host services. What needs the window or the display goes through the
// shell's services (headless answers by default); dialogs and the web page
// go through the platform.
#include "runtime/host_calls.h"

#include "base/cp932.h"
#include "base/sjis_text.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <algorithm>

namespace quoril::runtime {

namespace {

// The text-entry dialog's edit field holds at most 2047 bytes.
constexpr size_t kEnteredTextLimit = 2047;

// The wallpaper call's "the settings key cannot be opened" result. Linux
// desktops keep the wallpaper in their own settings, which the engine does
// not write; a script that sets the wallpaper gets this answer and goes on.
constexpr int32_t kWallpaperKeyUnavailable = 3;

class HostCalls final : public CallArea {
public:
    explicit HostCalls(ScriptRuntime& runtime) : m_runtime(runtime) {}

    void screenPage(CallContext& c) { c.returnInt(screen().screenPage()); }
    void fullScreenWidth(CallContext& c) { c.returnInt(screen().fullScreenWidth(c.argInt(1), c.argInt(2))); }
    void fullScreenHeight(CallContext& c) { c.returnInt(screen().fullScreenHeight(c.argInt(1), c.argInt(2))); }

    // w, h, [x], [y]: remembered for the game-size call.
    void setDisplayPicture(CallContext& c)
    {
        DisplayRequest& display = m_runtime.shell().display;
        display = {c.argInt(1), c.argInt(2), c.hasArg(3) ? c.argInt(3) : 0, c.hasArg(4) ? c.argInt(4) : 0};
        screen().setDisplayPicture(display);
        c.returnInt(0);
    }

    // w, h, [a], [b]: the two scale values default to 1000.
    void resizeGame(CallContext& c)
    {
        int32_t a = c.hasArg(3) ? c.argInt(3) : 1000;
        int32_t b = c.hasArg(4) ? c.argInt(4) : 1000;
        screen().resizeGame(m_runtime.shell().display, a, b, c.argInt(1), c.argInt(2));
        c.returnInt(0);
    }

    void stopFilterMovie(CallContext& c)
    {
        services().movie->stopFilterMovie();
        c.returnInt(0);
    }

    // [size]: the window-size setting, stored limited to 0..2 and applied
    // when it changes; the result is the value stored before.
    void windowSize(CallContext& c)
    {
        base::SettingsAccess& settings = m_runtime.settings();
        int32_t before = settings.userInt("RegSyukusyou", 0);
        if (c.hasArg(1)) {
            int32_t size = std::clamp(c.argInt(1), 0, 2);
            settings.setUserInt("RegSyukusyou", size);
            if (size != before)
                services().window->applyWindowSize(size);
        }
        c.returnInt(before);
    }

    void developing(CallContext& c) { c.returnInt(m_runtime.releaseMode() ? 0 : 1); }

    void clientWidth(CallContext& c) { c.returnInt(m_runtime.settings().gameInt("CLIENT_WIDTH", 640)); }
    void clientHeight(CallContext& c) { c.returnInt(m_runtime.settings().gameInt("CLIENT_HEIGHT", 480)); }

    void reportNoVoice(CallContext& c) { developerOption(c, "ReprotNoVoice", 0); }
    void reportNoPicture(CallContext& c) { developerOption(c, "ReprotNoPic", 0); }
    void logNoVoice(CallContext& c) { developerOption(c, "LogNoVoice", 1); }
    void logNoPicture(CallContext& c) { developerOption(c, "LogNoPic", 1); }

    void wallpaper(CallContext& c) { c.returnInt(kWallpaperKeyUnavailable); }

    void allowDrop(CallContext& c)
    {
        bool allow = c.argInt(1) != 0;
        if (allow)
            m_runtime.shell().droppedFile.clear();
        services().window->allowFileDrop(allow);
        c.returnInt(0);
    }

    void droppedFile(CallContext& c) { c.returnText(m_runtime.shell().droppedFile); }

    // The address goes to the desktop's handler as one argument, behind a
    // fixed "http://", so it can never become an option or a command.
    void openWebPage(CallContext& c)
    {
        m_runtime.platform().processes.openWithDefaultHandler("http://" + base::cp932ToUtf8(c.argText(1)));
        c.returnInt(0);
    }

    void nothing(CallContext& c) { c.returnInt(0); }

    void soundSettings(CallContext& c)
    {
        services().settingsDialogs->openSoundSettings();
        c.returnInt(0);
    }

    void speedSettings(CallContext& c)
    {
        services().settingsDialogs->openSpeedSettings();
        c.returnInt(0);
    }

    // prompt, [initial]: the entered text, at most 2047 bytes.
    void enterText(CallContext& c)
    {
        ErrorReporter& errors = m_runtime.errors();
        std::string title = base::cp932ToUtf8(errors.window().caption());
        std::string entered = m_runtime.platform().dialogs.enterText(
            title, base::cp932ToUtf8(c.argText(1)), base::cp932ToUtf8(c.hasArg(2) ? c.argText(2) : std::string_view()));
        c.returnText(base::prefixWithin(base::utf8ToCp932(entered), kEnteredTextLimit));
    }

    // value: the fast-mode preference, as the skip-mode call sets it.
    void fastModePreference(CallContext& c)
    {
        int32_t v = c.argInt(1);
        m_runtime.scheduler().modes().fastModePreference = v != 0;
        m_runtime.settings().setUserInt("FastModeFlg_AR", v);
        c.returnInt(v);
    }

private:
    ShellServices& services() { return m_runtime.shell().services(); }
    DisplayControl& screen() { return m_runtime.shell().services().display.get(); }

    void developerOption(CallContext& c, std::string_view name, int fallback)
    {
        c.returnInt(m_runtime.releaseMode() ? 0 : m_runtime.settings().userInt(name, fallback));
    }

    ScriptRuntime& m_runtime;
};

} // namespace

void registerHostCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<HostCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&HostCalls::screenPage>(sys::screen_page, calls);
    binder.bind<&HostCalls::fullScreenWidth>(sys::full_screen_width, calls);
    binder.bind<&HostCalls::fullScreenHeight>(sys::full_screen_height, calls);
    binder.bind<&HostCalls::setDisplayPicture>(sys::set_display_picture, calls);
    binder.bind<&HostCalls::resizeGame>(sys::resize_game, calls);
    binder.bind<&HostCalls::stopFilterMovie>(sys::stop_filter_movie, calls);
    binder.bind<&HostCalls::windowSize>(sys::window_size, calls);
    binder.bind<&HostCalls::developing>(sys::is_developing, calls);
    binder.bind<&HostCalls::clientWidth>(sys::client_width, calls);
    binder.bind<&HostCalls::clientHeight>(sys::client_height, calls);
    binder.bind<&HostCalls::reportNoVoice>(sys::report_no_voice, calls);
    binder.bind<&HostCalls::reportNoPicture>(sys::report_no_picture, calls);
    binder.bind<&HostCalls::logNoVoice>(sys::log_no_voice, calls);
    binder.bind<&HostCalls::logNoPicture>(sys::log_no_picture, calls);
    binder.bind<&HostCalls::wallpaper>(sys::set_wallpaper, calls);
    binder.bind<&HostCalls::allowDrop>(sys::allow_file_drop, calls);
    binder.bind<&HostCalls::droppedFile>(sys::dropped_file, calls);
    binder.bind<&HostCalls::openWebPage>(sys::open_web_page, calls);
    binder.bind<&HostCalls::nothing>(sys::do_nothing, calls);
    binder.bind<&HostCalls::soundSettings>(sys::open_sound_settings, calls);
    binder.bind<&HostCalls::speedSettings>(sys::open_speed_settings, calls);
    binder.bind<&HostCalls::enterText>(sys::enter_text, calls);
    binder.bind<&HostCalls::fastModePreference>(sys::set_fast_mode_preference, calls);
}

} // namespace quoril::runtime
