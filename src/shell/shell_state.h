// What the parts of the shell share while the program runs: release mode,
// the settings start-up read for the window, and the run's flags.
#pragma once

#include "shell/menu_layout.h"

#include <cstdint>
#include <string>

namespace quoril::shell {

// Settings-file switches of the window, read once at start-up.
struct WindowSettings {
    bool guiExitDialog = false;   // GUIEXITDLG: closing posts request 95
    bool fnDisable = false;       // FNDISABLE: no skip, auto and configuration keys
    bool noConfig = false;        // NOCONFIG: configuration posts request 99
    bool captureDisable = false;  // CAPTUREDISABLE
    bool ignoreScreenMode = false; // IGNORESCREENMODE: screen commands post 92 and 93
    bool noSaveAs = false;        // NOSAVEAS
    bool loadSaveDisable = false; // LOADSAVEDISABLE
    bool chuableMenu = false;     // CHUABLEMENU: the menu shows only while used
    bool freeClientArea = false;  // FREEFIXCLIENTAREA: a sizeable window
    bool eraseOnSpace = false;    // ERASEONSPACE
    std::string helpFile;         // HELP_FILE, "none" for none (CP932)
    int clientWidth = 640;
    int clientHeight = 480;
};

struct ShellState {
    bool releaseMode = false;
    std::string titleText; // CP932: TITLEBAR
    WindowSettings settings;
    MenuChoices menuChoices;
    MenuStates menuStates;

    bool titleRequested = false; // return to the title: the run loop starts again
    bool quitRequested = false;  // the exit sequence ran: the program ends
    int exitCode = 0;
    bool closeAsking = false;    // the close question is open
    bool compileDone = false;    // the compiler's notice arrived
    std::string droppedPath;     // the last dropped script source (UTF-8)
    int64_t dropCompiler = -1;   // the compiler started on it, until it ends
    int dropMode = 0;            // set by the drop-mode call
    bool cursorHidden = false;   // hidden by the script's cursor call
    bool softwareCursor = false; // the presentation draws the cursor itself
    std::string collectedMessage; // CP932: the current message for the C key
};

} // namespace quoril::shell
