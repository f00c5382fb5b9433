// The main handler: what closing, the function keys and the menu commands do.
#include "shell/main_window.h"

#include "base/cp932.h"
#include "platform/virtual_keys.h"
#include "shell/program.h"

namespace quoril::shell {

namespace Vk = platform::Vk;
using platform::EventKind;

// Maps window events to shell actions: closing, function keys, menu commands and dropped files.
// Many actions are not carried out here but passed on as numbered requests, and a key and its menu
// command often share the same number. The methods share ShellState, which holds the exit
// question's flag, the menu states shown after refreshMenu() and the progress of a dropped script.
// Compiling such a script spans several events: drop() starts it, and a later CompileDone or
// CompileFailed finishes it.
bool MainWindow::handle(const platform::WindowEvent& e, int& result)
{
    ShellState& s = m_program.state();
    switch (e.kind) {
    case EventKind::Close:
        close();
        return true;
    case EventKind::KeyDown:
        // F10 counts as a system key even without Alt, because it can bring up the menu bar.
        if (e.alt || (e.key == Vk::f(10)))
            systemKey(e.key);
        else
            functionKey(e.key, e.shift || m_program.window().keyHeld(Vk::kShift));
        return false; // the input handler sees the key too
    case EventKind::Command:
        command(e.value);
        return true;
    case EventKind::MenuOpening:
        m_program.refreshMenu();
        return true;
    case EventKind::Drop:
        drop(e.text);
        return true;
    case EventKind::CompileDone:
        s.compileDone = true;
        // Only drop mode 2 with a path still recorded ends the running threads and asks for the
        // title; otherwise the notice just sets compileDone.
        if (s.dropMode == 2 && !s.droppedPath.empty()) {
            m_program.runtime().threads().endAllRunning();
            s.titleRequested = true;
        }
        return true;
    case EventKind::CompileFailed:
        // With the path cleared, a later CompileDone cannot restart on a script that failed to
        // compile.
        s.droppedPath.clear();
        s.compileDone = true;
        return true;
    case EventKind::CloseRequest:
        m_program.exitSequence();
        return true;
    default:
        return false;
    }
}

// Either hands the question to the game's own dialog through request 95, or asks with a message
// box and then runs the exit sequence or resumes the game.
void MainWindow::close()
{
    ShellState& s = m_program.state();
    if (s.settings.guiExitDialog) {
        m_program.requests().request(95);
        return;
    }
    // Once at a time: a close while the question is open is ignored.
    if (s.closeAsking || s.quitRequested)
        return;
    // Set before the box opens, since another Close can arrive while AskBox() is waiting for its
    // answer.
    s.closeAsking = true;
    m_program.storeWindowState();
    bool yes = m_program.runtime().errors().AskBox(base::engineText("終了してよろしいですか？"));
    s.closeAsking = false;
    if (yes)
        m_program.exitSequence();
    else
        m_program.engine().config().run().resumeAfterCancelledExit();
}

// Shared by F6 to F8 and the menu's skip and auto commands. The left click is consumed before the
// mode is set.
void MainWindow::skipMode(int mode)
{
    m_program.host().consumeLeftClick();
    m_program.runtime().scheduler().SetSkipMode(mode);
}

void MainWindow::openHelp()
{
    ShellState& s = m_program.state();
    // Without a help file the two help commands are taken off the menu instead of opening
    // anything.
    if (s.settings.helpFile.empty() || s.settings.helpFile == "none") {
        s.menuChoices.removed.insert({Cmd::kHelp, Cmd::kHelpAsF1});
        m_program.refreshMenu();
        return;
    }
    // The setting is held in CP932, while the path is built in UTF-8.
    std::string path = m_program.platform().files.currentDirectory() + "/" + base::cp932ToUtf8(s.settings.helpFile);
    m_program.platform().processes.openWithDefaultHandler(path);
}

void MainWindow::functionKey(int vk, bool shift)
{
    ShellState& s = m_program.state();
    const WindowSettings& w = s.settings;
    // This variant's keys are translated to the common layout and then run through the shared
    // chain below. Physical F4 becomes F2 and toggles full screen, F5 becomes F3 and loads, and F2
    // becomes F4, which matches nothing there.
    if (s.menuChoices.variant == MenuVariant::Ruv) {
        // Tested before the translation, because F3 is turned into F9 and would otherwise send
        // this request too.
        if (vk == Vk::f(9)) {
            m_program.requests().request(97);
            return;
        }
        switch (vk - Vk::kF1 + 1) {
        case 1: vk = Vk::f(12); break;
        case 2: vk = Vk::f(4); break;
        case 3: vk = Vk::f(9); break;
        case 4: vk = Vk::f(2); break;
        case 5: vk = Vk::f(3); break;
        case 10:
        case 12: vk = Vk::f(10); break;
        default: break;
        }
    }
    // Compared with the translated key, hence F2 for a physical F4.
    bool fullScreenKey = vk == (s.menuChoices.variant == MenuVariant::Ruv ? Vk::f(2) : Vk::f(4));
    if (vk == Vk::letter('C')) {
        // The message display collects the current message for this copy;
        // until it exists there is nothing collected to copy.
        if (!s.releaseMode && !s.collectedMessage.empty())
            m_program.platform().clipboard.setText(base::cp932ToUtf8(s.collectedMessage + "\n\n"));
    } else if (fullScreenKey) {
        m_program.screenModes().toggle();
    } else if (vk == Vk::f(1)) {
        openHelp();
    } else if (vk == Vk::f(2) && shift) {
        // Quick save, offered exactly while the menu's quick save is.
        if (m_program.currentMenuStates().saveCommandsEnabled())
            m_program.requests().request(6);
    } else if (vk == Vk::f(3) && shift) {
        // The Shift forms are tested before the plain F2 and F3 branches, which do not look at
        // Shift and would take these presses as an ordinary save or load.
        m_program.requests().request(5);
    } else if (vk == Vk::f(2)) {
        if (m_program.currentMenuStates().savingAvailable)
            m_program.requests().request(3);
    } else if (vk == Vk::f(3)) {
        // As the menu's load command: not again while its screen is asked for.
        if (m_program.requests().lastHandled() != 1)
            m_program.requests().request(1);
    } else if (vk == Vk::f(5)) {
        // Unlike the menu's capture command, the key respects captureDisable and does nothing
        // while the software cursor is in use.
        if (!w.captureDisable && !s.softwareCursor)
            m_program.screenCapture();
    } else if (vk == Vk::f(6) || vk == Vk::f(7) || vk == Vk::f(8)) {
        // The modes match the menu commands: F6 is auto (3), F7 read skip (2) and F8 forced skip
        // (4).
        if (!w.fnDisable)
            skipMode(vk == Vk::f(6) ? 3 : vk == Vk::f(7) ? 2 : 4);
    } else if (vk == Vk::f(9)) {
        if (!w.fnDisable) {
            if (w.noConfig)
                m_program.requests().request(99);
            else
                m_program.notBuilt("コンフィグ");
        }
    } else if (vk == Vk::f(11)) {
        if (s.releaseMode)
            m_program.requests().request(91);
        else
            m_program.notBuilt("エディタ");
    } else if (vk == Vk::f(12)) {
        m_program.requests().request(98);
    }
}

void MainWindow::systemKey(int vk)
{
    ShellState& s = m_program.state();
    platform::Window& window = m_program.window();
    // Goes through the exit command, so Alt+F4 asks the same question as closing from the menu.
    if (vk == Vk::f(4)) {
        command(Cmd::kExit);
        return;
    }
    // Alt+Enter toggles full screen whether or not the menu shows.
    if (vk == Vk::kReturn) {
        m_program.screenModes().toggle();
        return;
    }
    // While the menu bar is hidden, Alt or F10 only shows it and other keys end here, so the save
    // and load shortcuts below need a visible menu.
    if (!window.menuVisible()) {
        if (vk == Vk::kAlt || vk == Vk::f(10))
            window.setMenuVisible(true);
        return;
    }
    MenuVariant v = s.menuChoices.variant;
    // In these three variants, or with noSaveAs set, Alt+F2 and Alt+F3 do nothing.
    if (v == MenuVariant::Tova || v == MenuVariant::Ruv || v == MenuVariant::Pex || s.settings.noSaveAs)
        return;
    if (vk == Vk::f(2))
        m_program.requests().request(4);
    else if (vk == Vk::f(3))
        m_program.requests().request(2);
}

// Each case only changes state or sends a request; the single refreshMenu() at the end brings the
// menu in line with the result, so a new case should leave with break, not return.
void MainWindow::command(int id)
{
    ShellState& s = m_program.state();
    const WindowSettings& w = s.settings;
    SystemRequests& requests = m_program.requests();
    config::Configuration& config = m_program.engine().config();
    auto& errors = m_program.runtime().errors();
    switch (id) {
    case Cmd::kExit:
        // Posted as an event so that it comes back through handle() and close(), with the same
        // checks as the window's own close.
        m_program.window().postEvent(platform::WindowEvent::of(EventKind::Close));
        break;
    case Cmd::kFullScreen:
        // With ignoreScreenMode the window is left alone and the choice is passed on as request
        // 92, or 93 for window mode.
        if (w.ignoreScreenMode)
            requests.request(92);
        else
            m_program.screenModes().setFullScreen(true);
        break;
    case Cmd::kWindowMode:
        if (w.ignoreScreenMode)
            requests.request(93);
        else
            m_program.screenModes().setFullScreen(false);
        break;
    case Cmd::kSharpScaling:
        m_program.screenModes().setSharp(!m_program.screenModes().sharp());
        break;
    case Cmd::kVersion:
        if (!s.releaseMode)
            m_program.showPositionInTitle();
        m_program.notBuilt(s.releaseMode ? "ABOUTDIALOG" : "ABOUTDIALOG_DEBUG");
        break;
    case Cmd::kSpeedDialog: m_program.openSpeedSettings(); break;
    case Cmd::kSoundDialog: m_program.openSoundSettings(); break;
    case Cmd::kCapture: m_program.screenCapture(); break;
    case Cmd::kForceSkip: skipMode(4); break;
    case Cmd::kReadSkip: skipMode(2); break;
    case Cmd::kAuto: skipMode(3); break;
    case Cmd::kSave: requests.request(3); break;
    case Cmd::kLoad:
        // Skipped when the last handled request was already the load, as with F3.
        if (requests.lastHandled() != 1)
            requests.request(1);
        break;
    case Cmd::kSaveAs: requests.request(4); break;
    case Cmd::kLoadNamed: requests.request(2); break;
    case Cmd::kPageUp:
        // A press and a release are posted as a pair, so the input model sees a complete keystroke
        // and the code does not stay down.
        m_program.window().postEvent(platform::WindowEvent::keyDown(Vk::kPageUp));
        m_program.window().postEvent(platform::WindowEvent::keyUp(Vk::kPageUp));
        break;
    case Cmd::kTitle:
        if (errors.AskBox(base::engineText("タイトルに戻ります。よろしいですか？"))) {
            // The movie window closes here once movies exist.
            s.titleRequested = true;
        }
        break;
    case Cmd::kHelpAsF1: openHelp(); break;
    case Cmd::kHelp: requests.request(98); break;
    case Cmd::kTopMost:
        // The flag is flipped first, and the window is then set from it, so menu and window agree.
        s.menuStates.alwaysOnTop = !s.menuStates.alwaysOnTop;
        m_program.window().setAlwaysOnTop(s.menuStates.alwaysOnTop);
        break;
    case Cmd::kConfig:
        if (w.noConfig)
            requests.request(99);
        else
            m_program.notBuilt("コンフィグ");
        break;
    case Cmd::kScreenOptions:
        m_program.notBuilt("SCREENOPTION");
        m_program.window().setAlwaysOnTop(s.menuStates.alwaysOnTop);
        break;
    case Cmd::kFont: m_program.notBuilt("フォント設定"); break;
    case Cmd::kErrorLog:
        m_program.platform().processes.openWithDefaultHandler(m_program.logPath());
        break;
    case Cmd::kVoiceDialog: m_program.notBuilt("音声個別設定"); break;
    case Cmd::kJoystick: {
        // Toggles on the current use. Turning it on takes the mode from the game's JOYUSE: 2 gives
        // mode 2, anything else, including a missing entry, gives 1. The stored JoyUse records
        // only on or off, not the mode.
        bool on = m_program.joystick().use() == 0;
        int mode = config.game().integer("JOYUSE", 0);
        m_program.joystick().setUse(on ? (mode == 2 ? 2 : 1) : 0);
        config.store().writeInt("JoyUse", on ? 1 : 0);
        s.menuStates.joystick = on;
        break;
    }
    case Cmd::kSelfVoicing: {
        text::SelfVoicing& voicing = m_program.engine().text().selfVoicing();
        voicing.setEnabled(!voicing.enabled());
        s.menuStates.selfVoicing = voicing.enabled();
        break;
    }
    case Cmd::kMovieNone:
    case Cmd::kMovieMci:
    case Cmd::kMovieFilter:
        config.run().setMovieMethod(id == Cmd::kMovieNone ? 0 : id == Cmd::kMovieMci ? 1 : 2);
        s.menuStates.movieMethod = id == Cmd::kMovieNone ? 0 : id == Cmd::kMovieMci ? 1 : 2;
        break;
    case Cmd::kUserSupport: m_program.notBuilt("USERSUPPORT"); break;
    case Cmd::kQuickSave: requests.request(6); break;
    case Cmd::kQuickLoad: requests.request(5); break;
    case Cmd::kPreviousChoice: requests.request(97); break;
    case Cmd::kNextChoice: requests.request(96); break;
    case Cmd::kWideMode: {
        // Any nonzero stored value counts as on, so 1 becomes 0 and a missing entry becomes 1. The
        // new value is stored before request 94 goes out.
        int wide = config.store().readInt("WideMode", 0) != 0 ? 0 : 1;
        config.store().writeInt("WideMode", wide);
        s.menuStates.wideMode = wide != 0;
        requests.request(94);
        break;
    }
    case Cmd::kExtraSettings: m_program.notBuilt("拡張設定"); break;
    default:
        // Five consecutive ids give difficulty 0 to 4, and four give speed 0 to 3; the base id
        // plus 2 stores 2. Any other id changes nothing.
        if (id >= Cmd::kDifficulty0 && id < Cmd::kDifficulty0 + 5) {
            s.menuStates.difficulty = id - Cmd::kDifficulty0;
            config.store().writeInt("NANIDO", s.menuStates.difficulty);
        } else if (id >= Cmd::kSpeed0 && id < Cmd::kSpeed0 + 4) {
            s.menuStates.gameSpeed = id - Cmd::kSpeed0;
            config.store().writeInt("GameSpeed", s.menuStates.gameSpeed);
        }
        break;
    }
    m_program.refreshMenu();
}

void MainWindow::drop(const std::string& path)
{
    ShellState& s = m_program.state();
    auto endsWith = [&](const char* ext) {
        std::string lower;
        // Only ASCII capitals are lowered, so "A.QRS" matches ".qrs" while the bytes of multi-byte
        // UTF-8 characters stay as they are.
        for (char c : path)
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::string e = ext;
        // The length is checked first, because the unsigned subtraction would wrap for a path
        // shorter than the extension.
        return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    };
    if (endsWith(".qrs") || endsWith(".txt")) {
        // The path is recorded even in release mode, which returns before the compiler starts. The
        // shell keeps it in UTF-8 and the runtime gets it in CP932.
        s.droppedPath = path;
        m_program.runtime().shell().droppedFile = base::utf8ToCp932(path);
        // The compiler is the program beside the dropped source: a shipped
        // game never starts a program that came with a dropped file.
        if (s.releaseMode)
            return;
        // Not waited for: the cycle watches it and posts its notice.
        s.dropCompiler = m_program.runtime().objects().startCompiler(path);
        // A negative result means the compiler did not start. Posting CompileFailed sends this
        // through the same cleanup as a failed compile.
        if (s.dropCompiler < 0)
            m_program.window().postEvent(platform::WindowEvent::of(EventKind::CompileFailed));
    } else {
        // Dropping any other kind of file forgets the earlier script, so a CompileDone that is
        // still to come will not restart the game.
        s.droppedPath.clear();
    }
}

} // namespace quoril::shell
