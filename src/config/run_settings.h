// The settings steps of program start and program exit: crash flags, window state, movie method.
#pragma once

#include "config/game_settings.h"
#include "config/user_settings.h"
#include "config/user_store.h"
#include "platform/dialogs.h"

#include <optional>
#include <string>

namespace quoril::config {

// Developer options; all 0 (and the texts unset) in release mode.
struct DeveloperOptions {
    int reportNoVoice = 0;     // ReprotNoVoice
    int reportNoPicture = 0;   // ReprotNoPic
    int logNoVoice = 0;        // LogNoVoice
    int logNoPicture = 0;      // LogNoPic
    int autoOpenErrorLine = 0; // AutoOpenErrorLine
    int fastVoicePlay = 0;     // FastVoicePlay
    std::string watchList;     // WatchList: watched variables (CP932), "" for none
    std::string editor;        // Editor: editor command line (CP932), "none" for none
};

// What start-up reads before it places the window.
struct WindowStart {
    int difficulty = 1;          // NANIDO, 0..4
    int gameSpeed = 1;           // GameSpeed, 0..3
    DeveloperOptions developer;
    int topMost = 0;             // TOPMOST
    int fullScreenFrequency = 0; // FullScFreq
    int fullScreenBits = 0;      // FullScBits
    int windowState = 0;         // WinStat of the last exit (already stored back as 0)
    int windowX = -9999;         // WinPosX; -9999 when never stored
    int windowY = -9999;         // WinPosY
    int restorePosition = 1;     // SaveScreenpos
};

// What the display set-up reads.
struct DisplayStart {
    int wideMode = 0;      // WideMode
    int joystick = 0;      // JoyUse
    int fullScreenFit = 0; // FullScreenFit (stored back)
    int reducedSize = 0;   // RegSyukusyou
};

// What the exit sequence stores.
struct ExitState {
    int windowState = 0; // WinStat: the window state (full screen or not)
    int difficulty = 1;  // NANIDO
    int gameSpeed = 1;   // GameSpeed
    int topMost = 0;     // TOPMOST
    int fullScreenFrequency = 0;
    int fullScreenBits = 0;
    bool fullScreen = false; // the position is stored only for a window
    int windowX = 0;
    int windowY = 0;
};

// The references must outlive this object.
class RunSettings {
public:
    RunSettings(GameSettings& game, UserStore& store, UserSettings& user, platform::Dialogs& dialogs)
        : m_game(game), m_store(store), m_user(user), m_dialogs(dialogs)
    {
    }

    // Start: when AbnormalTerminateFlg says the last run did not end and
    // `askUser` is set (the shell passes "release mode with an archive
    // cache": only a shipped game keeps one), asks whether to discard that
    // cache. Then stores AbnormalTerminateFlg = "1" (in the file, which a
    // crash of the program keeps; not synced to the disk).
    // Returns true when the user chose to discard the cache.
    bool checkAbnormalTermination(bool askUser);

    // Start: keeps the previous movie file associations "mpg" and "mpeg".
    // Linux has no machine-wide association to change, so the kept texts
    // are "" and nothing else happens.
    void recordMovieAssociation();

    // Start: NANIDO and GameSpeed (clamped), the developer options, TOPMOST,
    // FullScFreq, FullScBits, WinStat (then stored as "0", so a
    // crash in full screen does not start in full screen again), WinPosX,
    // WinPosY and SaveScreenpos.
    WindowStart readWindowStart(bool releaseMode);

    // The movie playing method of this run, decided at the first call: after
    // a crash during a movie start (AbnormalMovieTerminateFlg set) the stored
    // method steps back (movie_method.h), is stored and the flag cleared;
    // then MoviePlayMethod with the default 2 when MOVIEMETHOD is non-zero,
    // else 1.
    int movieMethod();
    // The menu's choice (0, 1 or 2): stored, and used from now on.
    void setMovieMethod(int method);
    // A movie start sets the crash flag before it starts and
    // clears it when the start is done.
    void beginMovieStart();
    void endMovieStart();

    // Start: WideMode, JoyUse, FullScreenFit (stored back) and RegSyukusyou.
    DisplayStart readDisplayStart();

    // Exit (and the close command before it asks): AbnormalTerminateFlg = 0,
    // WinStat, NANIDO, GameSpeed, TOPMOST, FullScFreq and FullScBits; the
    // kept movie associations are given back (nothing to do on Linux) and
    // set to ""; WinPosX/WinPosY unless in full screen. Flushed to disk.
    void storeExitState(const ExitState& state);
    // The user answered No to the exit question: the run goes on, so
    // AbnormalTerminateFlg is "1" and WinStat "0" again.
    void resumeAfterCancelledExit();
    // The exit that a Cancel in an error box causes: movie associations
    // given back and AbnormalTerminateFlg cleared before the exit sequence.
    void prepareCancelExit();
    // Last step of the exit: with DELETEREGISTORYATEXIST non-zero the
    // game's section of the store is deleted.
    void finishExit();

private:
    void restoreMovieAssociation();

    GameSettings& m_game;
    UserStore& m_store;
    UserSettings& m_user;
    platform::Dialogs& m_dialogs;
    std::optional<int> m_movieMethod;
};

} // namespace quoril::config
