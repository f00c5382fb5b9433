// Start-up and exit steps that read and write the user's settings.
#include "config/run_settings.h"

#include "config/movie_method.h"

#include <algorithm>

namespace quoril::config {

namespace {

// Dialogs take UTF-8.
constexpr const char* kAbnormalCaption = "異常終了の検出";
constexpr const char* kAbnormalText = "前回のプログラム実行時に異常終了が確認されました。\n"
                                      "繰り返し異常終了が確認される場合はＨＤＤキャッシュの破損が考えられます。\n\n"
                                      "ＨＤＤキャッシュを破棄しますか？（推奨）\n";

} // namespace

// The flag still holds what the previous run left, so it is read before it is set to 1 for this
// run. A run that dies before storeExitState() or prepareCancelExit() leaves that 1 for the next
// start to find.
bool RunSettings::checkAbnormalTermination(bool askUser)
{
    bool discard = false;
    if (askUser && m_user.value(UserKey::AbnormalTerminateFlg) != 0) {
        discard = m_dialogs.messageBox(kAbnormalText, kAbnormalCaption, platform::BoxIcon::Warning,
                      platform::BoxButtons::YesNo) == platform::BoxAnswer::Yes;
    }
    // A crash of the program keeps what the kernel was handed, so the
    // flag needs no wait for the disk (which would cost start-up a sync).
    m_user.set(UserKey::AbnormalTerminateFlg, 1);
    // Only the answer is returned; discarding the cache is left to the caller.
    return discard;
}

void RunSettings::recordMovieAssociation()
{
    m_user.setText(UserKey::Mpg, "");
    m_user.setText(UserKey::Mpeg, "");
}

void RunSettings::restoreMovieAssociation()
{
    // Nothing was changed outside the store; only the kept copies go.
    m_user.setText(UserKey::Mpg, "");
    m_user.setText(UserKey::Mpeg, "");
}

WindowStart RunSettings::readWindowStart(bool releaseMode)
{
    WindowStart s;
    // Values out of range go to the nearest end: a stored 7 becomes 4, and -1 becomes 0.
    s.difficulty = std::clamp(m_user.value(UserKey::Nanido), 0, 4);
    s.gameSpeed = std::clamp(m_user.value(UserKey::GameSpeed), 0, 3);
    if (releaseMode) {
        // A stored editor is ignored here, and the other developer options keep their initial
        // values.
        s.developer.editor = m_user.defaultText(UserKey::Editor);
    } else {
        DeveloperOptions& d = s.developer;
        d.reportNoVoice = m_user.value(UserKey::ReprotNoVoice);
        d.reportNoPicture = m_user.value(UserKey::ReprotNoPic);
        d.logNoVoice = m_user.value(UserKey::LogNoVoice);
        d.logNoPicture = m_user.value(UserKey::LogNoPic);
        d.autoOpenErrorLine = m_user.value(UserKey::AutoOpenErrorLine);
        d.fastVoicePlay = m_user.value(UserKey::FastVoicePlay);
        d.watchList = m_user.text(UserKey::WatchList);
        d.editor = m_user.text(UserKey::Editor);
    }
    s.topMost = m_user.value(UserKey::TopMost);
    s.fullScreenFrequency = m_user.value(UserKey::FullScFreq);
    s.fullScreenBits = m_user.value(UserKey::FullScBits);
    s.windowState = m_user.value(UserKey::WinStat);
    // Reset once read, so after a run that never reaches storeExitState() the next start finds 0.
    m_user.set(UserKey::WinStat, 0);
    s.windowX = m_user.value(UserKey::WinPosX);
    s.windowY = m_user.value(UserKey::WinPosY);
    s.restorePosition = m_user.value(UserKey::SaveScreenpos);
    return s;
}

int RunSettings::movieMethod()
{
    if (m_movieMethod)
        return *m_movieMethod;
    // A flag still set means the last movie start did not reach endMovieStart(). With MOVIEMETHOD
    // 1 and nothing stored, the first such crash stores 1, the next 2 and a third 0. Clearing the
    // flag keeps one crash from stepping twice.
    if (m_user.value(UserKey::AbnormalMovieTerminateFlg) != 0) {
        // Here a missing value means "not set", not the usual default.
        int stored = m_store.readInt(userKeyInfo(UserKey::MoviePlayMethod).name, kMovieNotSet);
        m_user.set(UserKey::MoviePlayMethod, movieMethodAfterCrash(stored, m_game.integer(GameKey::MovieMethod)));
        m_user.set(UserKey::AbnormalMovieTerminateFlg, 0);
    }
    m_movieMethod = m_user.value(UserKey::MoviePlayMethod);
    return *m_movieMethod;
}

void RunSettings::setMovieMethod(int method)
{
    m_user.set(UserKey::MoviePlayMethod, method);
    // Without this, movieMethod() would go on returning the value it cached earlier.
    m_movieMethod = method;
}

// Pair with endMovieStart(); a run that ends in between leaves the 1 for movieMethod() to find.
void RunSettings::beginMovieStart() { m_user.set(UserKey::AbnormalMovieTerminateFlg, 1); }

void RunSettings::endMovieStart() { m_user.set(UserKey::AbnormalMovieTerminateFlg, 0); }

DisplayStart RunSettings::readDisplayStart()
{
    DisplayStart s;
    s.wideMode = m_user.value(UserKey::WideMode);
    s.joystick = m_user.value(UserKey::JoyUse);
    s.fullScreenFit = m_user.value(UserKey::FullScreenFit);
    m_user.set(UserKey::FullScreenFit, s.fullScreenFit);
    s.reducedSize = m_user.value(UserKey::RegSyukusyou);
    return s;
}

void RunSettings::storeExitState(const ExitState& state)
{
    m_user.set(UserKey::AbnormalTerminateFlg, 0);
    m_user.set(UserKey::WinStat, state.windowState);
    m_user.set(UserKey::Nanido, state.difficulty);
    m_user.set(UserKey::GameSpeed, state.gameSpeed);
    m_user.set(UserKey::TopMost, state.topMost);
    m_user.set(UserKey::FullScFreq, state.fullScreenFrequency);
    m_user.set(UserKey::FullScBits, state.fullScreenBits);
    restoreMovieAssociation();
    // In full screen the window position stored earlier is kept.
    if (!state.fullScreen) {
        m_user.set(UserKey::WinPosX, state.windowX);
        m_user.set(UserKey::WinPosY, state.windowY);
    }
    // Comes after the writes above so that this save includes them.
    m_store.save(true);
}

// Takes back two values storeExitState() wrote for a finished run: a crash from here on is noticed
// again, and the window state returns to 0 as after readWindowStart(). The other values stay
// stored.
void RunSettings::resumeAfterCancelledExit()
{
    m_user.set(UserKey::AbnormalTerminateFlg, 1);
    m_user.set(UserKey::WinStat, 0);
}

void RunSettings::prepareCancelExit()
{
    restoreMovieAssociation();
    m_user.set(UserKey::AbnormalTerminateFlg, 0, true);
}

void RunSettings::finishExit()
{
    // With the default 0 the section stays; otherwise it goes, along with what storeExitState()
    // saved in it.
    if (m_game.integer(GameKey::DeleteRegistoryAtExist) != 0)
        m_store.removeSection();
}

} // namespace quoril::config
