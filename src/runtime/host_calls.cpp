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

    void screenPage(CallContext& c) { c.returnInt(services().screenPage()); }
    void fullScreenWidth(CallContext& c) { c.returnInt(services().fullScreenWidth(c.argInt(1), c.argInt(2))); }
    void fullScreenHeight(CallContext& c) { c.returnInt(services().fullScreenHeight(c.argInt(1), c.argInt(2))); }

    // w, h, [x], [y]: remembered for the game-size call.
    void setDisplayPicture(CallContext& c)
    {
        m_display = {c.argInt(1), c.argInt(2), c.hasArg(3) ? c.argInt(3) : 0, c.hasArg(4) ? c.argInt(4) : 0};
        services().setDisplayPicture(m_display);
        c.returnInt(0);
    }

    // w, h, [a], [b]: the two scale values default to 1000.
    void resizeGame(CallContext& c)
    {
        int32_t a = c.hasArg(3) ? c.argInt(3) : 1000;
        int32_t b = c.hasArg(4) ? c.argInt(4) : 1000;
        services().resizeGame(m_display, a, b, c.argInt(1), c.argInt(2));
        c.returnInt(0);
    }

    void stopFilterMovie(CallContext& c)
    {
        services().stopFilterMovie();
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
                services().applyWindowSize(size);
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
        services().allowFileDrop(allow);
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
        services().openSoundSettings();
        c.returnInt(0);
    }

    void speedSettings(CallContext& c)
    {
        services().openSpeedSettings();
        c.returnInt(0);
    }

    // prompt, [initial]: the entered text, at most 2047 bytes.
    void enterText(CallContext& c)
    {
        ErrorReporter& errors = m_runtime.errors();
        std::string title = base::cp932ToUtf8(errors.hooks().caption ? errors.hooks().caption() : std::string());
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

    void developerOption(CallContext& c, std::string_view name, int fallback)
    {
        c.returnInt(m_runtime.releaseMode() ? 0 : m_runtime.settings().userInt(name, fallback));
    }

    ScriptRuntime& m_runtime;
    DisplayRequest m_display;
};

} // namespace

void registerHostCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<HostCalls>(runtime));
    table.bind<&HostCalls::screenPage>(0x3E11F2C5, calls);
    table.bind<&HostCalls::fullScreenWidth>(0xF63ED9AE, calls);
    table.bind<&HostCalls::fullScreenHeight>(0x2159EBE0, calls);
    table.bind<&HostCalls::setDisplayPicture>(0x09C43040, calls);
    table.bind<&HostCalls::resizeGame>(0x29098EC0, calls);
    table.bind<&HostCalls::stopFilterMovie>(0xEADD9484, calls);
    table.bind<&HostCalls::windowSize>(0xD2219A75, calls);
    table.bind<&HostCalls::developing>(0x6E6C641A, calls);
    table.bind<&HostCalls::clientWidth>(0xE06200C4, calls);
    table.bind<&HostCalls::clientHeight>(0x8C283F7F, calls);
    table.bind<&HostCalls::reportNoVoice>(0x067B44A4, calls);
    table.bind<&HostCalls::reportNoPicture>(0x619DE833, calls);
    table.bind<&HostCalls::logNoVoice>(0x3D4B9052, calls);
    table.bind<&HostCalls::logNoPicture>(0x4B5AC64B, calls);
    table.bind<&HostCalls::wallpaper>(0x4AFC6E20, calls);
    table.bind<&HostCalls::allowDrop>(0x42D7C922, calls);
    table.bind<&HostCalls::droppedFile>(0xC32E286F, calls);
    table.bind<&HostCalls::openWebPage>(0xDACA10AF, calls);
    table.bind<&HostCalls::nothing>(0x87A631A6, calls);
    table.bind<&HostCalls::soundSettings>(0x978047DB, calls);
    table.bind<&HostCalls::speedSettings>(0xE90E0A19, calls);
    table.bind<&HostCalls::enterText>(0x7F01F772, calls);
    table.bind<&HostCalls::fastModePreference>(0xC1D2B85A, calls);
}

} // namespace quoril::runtime
