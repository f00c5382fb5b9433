// What the general system calls ask of the shell and the display, through
// one service slot per service, and the few values the run loop reads back.
#pragma once

#include "base/service_slot.h"
#include "runtime/display_control.h"
#include "runtime/movie_control.h"
#include "runtime/program_exit.h"
#include "runtime/settings_dialogs.h"
#include "runtime/window_control.h"

#include <string>

namespace quoril::runtime {

// The services of the shell and the display that the general system
// calls use, one small interface each. The shell hands each one in
// (shell().services().display.set(&presentation)); until then each gives
// the headless answer.
struct ShellServices {
    base::ServiceSlot<DisplayControl> display;
    base::ServiceSlot<WindowControl> window;
    base::ServiceSlot<MovieControl> movie;
    base::ServiceSlot<SettingsDialogs> settingsDialogs;
    base::ServiceSlot<ProgramExit> exit;
};

// Owned by the runtime; the shell hands in its services and reads the
// restart and exit requests after RunScripts returns.
class ShellLink {
public:
    ShellLink() = default;
    ShellLink(const ShellLink&) = delete;
    ShellLink& operator=(const ShellLink&) = delete;

    ShellServices& services() { return m_services; }

    // The display the display call last asked for; the game-size call sets
    // the display again from it.
    DisplayRequest display;
    // The start object of the next game start (0x32530606); empty: "start".
    std::string restartObject;
    // Set by 0x3704C919 with n != 0: the next sound reset keeps the sound.
    // The sound channels read and clear it.
    bool keepSound = false;
    // Set by the end-program call when the exit sequence returned (headless):
    // the run ended because the script asked to end the program.
    bool exitRequested = false;
    // The last file dropped on the window (CP932), "" when none; the shell
    // sets it, allowing drops again clears it.
    std::string droppedFile;

private:
    ShellServices m_services;
};

} // namespace quoril::runtime
