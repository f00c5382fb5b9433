// The main window's menu: the variant the settings choose, the commands
// the settings remove or grey, and the checks and greying of the refresh.
#pragma once

#include "platform/menu_model.h"

#include <set>

namespace quoril::shell {

// Menu command identifiers.
namespace Cmd {
inline constexpr int kExit = 40001;
inline constexpr int kFullScreen = 40002;
inline constexpr int kWindowMode = 40003;
inline constexpr int kVersion = 40004;
inline constexpr int kSpeedDialog = 40005;
inline constexpr int kSoundDialog = 40006;
inline constexpr int kCapture = 40007;
inline constexpr int kForceSkip = 40008;
inline constexpr int kSave = 40009;
inline constexpr int kLoad = 40010;
inline constexpr int kSaveAs = 40011;
inline constexpr int kLoadNamed = 40012;
inline constexpr int kReadSkip = 40013;
inline constexpr int kAuto = 40014;
inline constexpr int kPageUp = 40015;
inline constexpr int kTitle = 40017;
inline constexpr int kDifficulty0 = 40018; // .. 40022
inline constexpr int kSpeed0 = 40023;      // .. 40026
inline constexpr int kHelpAsF1 = 40028;
inline constexpr int kTopMost = 40029;
inline constexpr int kConfig = 40030;
inline constexpr int kScreenOptions = 40034;
inline constexpr int kFont = 40035;
inline constexpr int kErrorLog = 40037;
inline constexpr int kVoiceDialog = 40038;
inline constexpr int kJoystick = 40039;
inline constexpr int kMovieNone = 40040;
inline constexpr int kUserSupport = 40041;
inline constexpr int kHelp = 40042;
inline constexpr int kQuickSave = 40045;
inline constexpr int kQuickLoad = 40046;
inline constexpr int kPreviousChoice = 40047;
inline constexpr int kNextChoice = 40048;
inline constexpr int kWideMode = 40049;
inline constexpr int kExtraSettings = 40050;
inline constexpr int kMovieMci = 40052;
inline constexpr int kMovieFilter = 40053;
// Our own: self-voicing, for players who cannot read the screen.
inline constexpr int kSelfVoicing = 40090;
// Our own: whole-number factors with crisp pixels instead of smooth scaling.
inline constexpr int kSharpScaling = 40060;
} // namespace Cmd

enum class MenuVariant { Main, Tova, Ruv, Pex, Kwello, NoConfig, ExtraMenu };

// The resource name of a variant ("QUORIL_MAIN_TOVA", ...).
const char* menuResourceName(MenuVariant variant);

// Fixed at start-up by the settings (step 17 of start-up).
struct MenuChoices {
    MenuVariant variant = MenuVariant::Main;
    std::set<int> removed;
    std::set<int> greyed;
};

// What the refresh shows; the shell fills it from the running state.
struct MenuStates {
    bool fullScreen = false;
    bool savingAvailable = true;
    bool inputBlocked = false;
    bool alwaysOnTop = false;
    bool nextChoiceAvailable = false;
    bool previousChoiceAvailable = false;
    int movieMethod = 2;
    int difficulty = 1;
    int gameSpeed = 1;
    bool wideMode = false;
    bool joystick = false;
    bool selfVoicing = false;
    bool sharpScaling = false;

    // The save commands (save, save under a name, quick save) and the
    // quick-save key.
    bool saveCommandsEnabled() const { return savingAvailable && !inputBlocked; }
};

platform::MenuBar buildMenu(const MenuChoices& choices, const MenuStates& states);

// The item with `id` anywhere in the bar, nullptr when it is not there.
const platform::MenuItem* findMenuItem(const platform::MenuBar& bar, int id);

} // namespace quoril::shell
