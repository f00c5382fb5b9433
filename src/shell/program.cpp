// Start-up in its order, the run loop, the exit sequence and the menu.
#include "shell/program.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/name_hash.h"
#include "graphics/bmp_writer.h"
#include "graphics/png_writer.h"
#include "graphics/presentation_calls.h"
#include "platform/terminal.h"
#include "platform/virtual_keys.h"
#include "shell/input_area_calls.h"
#include "shell/input_calls.h"

#include <algorithm>
#include <cstdio>

namespace quoril::shell {

namespace {

constexpr const char* kDefaultTitle = "ＱＵＯＲＩＬ　スクリプトエンジン";
constexpr const char* kStatusText = "ヘルプ -> バージョン情報で変数のウオッチが可能です　↑この部分にゴミが出るのは"
                                    "デバッグモードでの仕様です。製品では大丈夫です";
constexpr uint32_t kStartEvent = 0x38579896;
constexpr uint32_t kMenuArrivalEvent = 0x42629F01;

} // namespace

Program::Program(platform::Platform& platform, platform::Window& window, platform::InstanceLock& lock,
    ProgramOptions options, platform::HeadlessClock* stepped, platform::AudioSink* audio)
    : m_platform(platform), m_window(window), m_lock(lock), m_options(std::move(options)), m_engine(platform, audio),
      m_host(*this, m_options.fixedStepMs >= 0 ? stepped : nullptr), m_input(m_host), m_joystick(m_input),
      m_main(*this), m_inputEvents(m_input, window),
      m_tracking(
          m_input, window,
          [this](int x, int y) {
              graphics::PagePoint p = m_engine.graphics().pointerMapping().windowToPage(x, y);
              return std::array<int32_t, 2> {p.x, p.y};
          },
          [this] { return m_engine.runtime().scheduler().cycleGameTime(); }),
      m_presentation(m_engine.graphics(), window), m_screenPresenter(m_engine.graphics(), m_presentation, window),
      m_screenModes(*this, m_presentation)
{
    runtime::ScriptRuntime& rt = m_engine.runtime();
    runtime::ShellServices& shell = rt.shell().services();
    shell.display.set(this);
    shell.window.set(this);
    shell.settingsDialogs.set(this);
    shell.exit.set(this);
    runtime::SchedulerServices& cycle = rt.scheduler().services();
    cycle.input.set(&m_host);
    cycle.requests.set(&m_host);
    cycle.idler.set(&m_host);
    // Frames go to the window through the composition and the presentation.
    cycle.presenter.set(&m_screenPresenter);
    rt.objects().compilerNotices().set(&m_host);
    registerInputCalls(rt.syscalls(), rt, *this);
    registerInputAreaCalls(rt.syscalls(), rt, *this);
    graphics::registerPresentationCalls(rt.syscalls(), rt, m_engine.graphics(), m_presentation, m_screenModes);
    persist::SaveHooks& saves = m_engine.saves().hooks();
    saves.refreshMenu = [this] { refreshMenu(); };
    saves.leaveMenuMode = [this] {
        m_requests.leaveMenuMode();
        m_areas.dropAside();
    };
    saves.resetInput = [this] { m_host.resetInputState(); };
}

Program::~Program()
{
    runtime::ScriptRuntime& rt = m_engine.runtime();
    runtime::SchedulerServices& cycle = rt.scheduler().services();
    cycle.input.set(nullptr);
    cycle.requests.set(nullptr);
    cycle.idler.set(nullptr);
    cycle.presenter.set(nullptr);
    rt.objects().compilerNotices().set(nullptr);
    m_engine.saves().hooks() = {};
    rt.errors().services().window.set(nullptr);
    runtime::ShellServices& shell = rt.shell().services();
    shell.display.set(nullptr);
    shell.window.set(nullptr);
    shell.settingsDialogs.set(nullptr);
    shell.exit.set(nullptr);
    m_lock.release();
}

int Program::run()
{
    int status = startUp();
    if (status == 0 && !m_state.quitRequested)
        status = runLoop();
    else if (m_state.quitRequested)
        status = m_state.exitCode;
    if (m_window.created() || m_exitDone)
        releaseAll();
    if (status == 0 && m_screenshotFailed)
        status = 1;
    return status;
}

std::string Program::caption() { return base::utf8ToCp932(m_window.title()); }

void Program::exitAfterCancel()
{
    m_engine.config().run().prepareCancelExit();
    exitSequence();
}

void Program::notBuilt(const char* what)
{
    std::string line = base::engineText(what) + base::engineText(" : この機能はまだありません");
    m_engine.runtime().errors().DebugLog(line);
    if (m_options.headless)
        std::fprintf(stderr, "%s\n", base::cp932ToUtf8(line).c_str());
}

std::string Program::logPath() const { return m_platform.files.currentDirectory() + "/debugout.log"; }

void Program::showTitle(const std::string& cp932)
{
    if (m_state.releaseMode || m_engine.runtime().scheduler().modes().choiceSkip)
        return;
    m_window.setTitle(base::cp932ToUtf8(cp932));
}

void Program::showPositionInTitle()
{
    runtime::ScriptRuntime& rt = m_engine.runtime();
    runtime::ScriptThread* t = rt.threads().current();
    if (!t)
        return;
    const runtime::ScriptFrame& f = t->current();
    std::string name = f.object ? f.object->name : std::string();
    if (size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    showTitle(base::formatMessage("%s(%d)", {std::string_view(name), f.line}));
}

void Program::addExitStep(std::string name, std::function<void()> step)
{
    m_exitSteps.push_back({std::move(name), std::move(step)});
}

void Program::allowFileDrop(bool allow)
{
    if (allow) {
        m_state.droppedPath.clear();
        m_engine.runtime().shell().droppedFile.clear();
    }
}

void Program::resetGameState()
{
    // The game reset before every new game and every load, in its order.
    runtime::ScriptRuntime& rt = m_engine.runtime();
    persist::SaveGames& saves = m_engine.saves();
    persist::SystemData& system = m_engine.systemData();
    // 1. Requests, menu mode and the save flags.
    m_requests.reset();
    saves.resetFlags();
    // 2. The read marks, at the first reset of the process.
    system.loadReadMarksOnce();
    // 3. Input, the screen's shaking, the skip and auto modes.
    m_host.resetInputState();
    stopScreenShake();
    runtime::SkipModes& modes = rt.scheduler().modes();
    modes.forceSkip = false;
    modes.readSkip = false;
    modes.autoMode = false;
    modes.choiceSkip = false;
    // 4. Sound (unless the script asked to keep it across this reset). The
    // first game after start-up keeps the music of the global
    // initialisation, whose effects start-up has stopped already.
    if (!m_musicOfInitPlays)
        m_engine.channels().ResetSound();
    m_musicOfInitPlays = false;
    // 5. The script's sprites, grids and pages, the events that
    // are not permanent, the message window, timing and the always-read
    // filter.
    m_engine.graphics().composition().gameReset();
    rt.events().releaseNonPermanent();
    rt.interpreter().pendingMessage().clear();
    m_engine.text().console().reset();
    rt.scheduler().resetTiming();
    system.readMarks().setAlwaysRead("");
    // 6. The system file, at the first reset of the process.
    system.loadSystemFileOnce();
    // 7. The globals.
    rt.globals().clear();
    // 8. The snapshot and the message history.
    saves.resetSnapshot();
    // 9. A fresh main thread.
    rt.threads().freeAll();
    rt.setRunState(runtime::kRunContinue);
    rt.createMainThread();
    // 10. The menu.
    refreshMenu();
}

void Program::stopScreenShake() { m_presentation.setShake(0, 0); }

int Program::startUp()
{
    runtime::ScriptRuntime& rt = m_engine.runtime();
    config::Configuration& config = m_engine.config();

    // The update and fastdata groups fix release mode; the settings file
    // must be there.
    Engine::DataSetup setup = m_engine.prepareSettings();
    m_state.releaseMode = setup.releaseMode;
    rt.setReleaseMode(setup.releaseMode);
    rt.errors().setLogFolder(m_platform.files.currentDirectory());
    if (!setup.settingsFound) {
        m_platform.dialogs.messageBox(
            "起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を確認してください。\n"
            "ショートカットからの起動は作業フォルダの設定をご確認ください。",
            "", platform::BoxIcon::Error, platform::BoxButtons::Ok);
        return -1;
    }

    m_state.titleText = config.game().text("TITLEBAR", base::engineText(kDefaultTitle));
    std::string title = base::cp932ToUtf8(m_state.titleText);
    if (!m_lock.tryAcquire(title)) {
        m_platform.dialogs.messageBox("既に起動中です", title, platform::BoxIcon::Error, platform::BoxButtons::Ok);
        return 0;
    }

    // The question after a crash offers to discard the archive cache, so it
    // is asked only where there is one: in a shipped game with a cache
    // description. The crash flag is set for the run either way.
    bool discardCache = config.run().checkAbnormalTermination(m_state.releaseMode && !setup.cacheFolder.empty());
    config.run().recordMovieAssociation();

    WindowSettings& w = m_state.settings;
    auto flag = [&](const char* key) { return config.game().integer(key, 0) != 0; };
    w.freeClientArea = flag("FREEFIXCLIENTAREA");
    m_engine.prepareSources(setup, discardCache);

    w.guiExitDialog = flag("GUIEXITDLG");
    w.fnDisable = flag("FNDISABLE");
    w.noConfig = flag("NOCONFIG");
    w.captureDisable = flag("CAPTUREDISABLE");
    w.ignoreScreenMode = flag("IGNORESCREENMODE");
    w.noSaveAs = flag("NOSAVEAS");
    w.loadSaveDisable = flag("LOADSAVEDISABLE");
    w.chuableMenu = flag("CHUABLEMENU");
    w.eraseOnSpace = flag("ERASEONSPACE");
    w.helpFile = config.game().text("HELP_FILE", "none");
    w.clientWidth = std::clamp(config.game().integer("CLIENT_WIDTH", 640), 1, 16384);
    w.clientHeight = std::clamp(config.game().integer("CLIENT_HEIGHT", 480), 1, 16384);

    MenuVariant& variant = m_state.menuChoices.variant;
    variant = flag("TOVAMENU") ? MenuVariant::Tova
        : flag("RUVMENU")      ? MenuVariant::Ruv
        : flag("PEXMENU")      ? MenuVariant::Pex
        : flag("KWELLOMENU")   ? MenuVariant::Kwello
        : flag("NOCONFIG")     ? MenuVariant::NoConfig
        : flag("USEEXTRASETUP") ? MenuVariant::ExtraMenu
                                : MenuVariant::Main;
    m_chain.add(&m_main);
    m_chain.add(&m_screenModes);
    m_chain.add(&m_inputEvents);
    m_input.setDefaultKeyMap(w.eraseOnSpace);
    m_input.setCtrlKeyDefault(flag("CTRLKEYDEF"));
    m_input.setGameArea(w.clientWidth, w.clientHeight);
    m_input.setCapsLockToggle(false);

    // --self-voicing switches it on for this run and the next ones.
    if (m_options.selfVoicing)
        m_engine.text().selfVoicing().setEnabled(true);

    createWindow();
    if (!m_window.created()) {
        // The display answered before start-up; what it refuses now is as a
        // rule the size the settings file asks for.
        std::fprintf(stderr, "quoril: the window of %d x %d (CLIENT_WIDTH, CLIENT_HEIGHT) cannot be opened\n",
            w.clientWidth, w.clientHeight);
        return 1;
    }
    adjustMenu();
    // The sound device opens now that the window exists; without a card the
    // game runs silently (said once in the debug log).
    m_engine.sound().OpenSoundDevice();
    if (w.chuableMenu)
        m_window.setMenuVisible(false);
    m_window.show();

    config::DisplayStart display = config.run().readDisplayStart();
    m_state.menuStates.wideMode = display.wideMode != 0;
    int joyMode = config.game().integer("JOYUSE", 0);
    if (joyMode != 0 && display.joystick != 0)
        m_joystick.setUse(joyMode == 2 ? 2 : 1);
    m_state.menuStates.joystick = m_joystick.use() != 0;
    m_state.menuStates.movieMethod = config.run().movieMethod();
    refreshMenu();
    prerenderGlyphCaches();

    rt.errors().services().window.set(this);
    // The display: its settings, the full-screen size and the screen page
    // as the first front page.
    m_screenModes.start(display);

    if (!m_options.inputFile.empty()) {
        std::string error;
        if (!m_host.loadReplay(m_options.inputFile, error)) {
            std::fprintf(stderr, "quoril: %s: %s\n", m_options.inputFile.c_str(), error.c_str());
            return 2;
        }
    }
    if (!m_options.recordFile.empty() && !m_host.startRecording(m_options.recordFile)) {
        std::fprintf(stderr, "quoril: %s: cannot be written\n", m_options.recordFile.c_str());
        return 2;
    }

    resetGameState();
    if (!runGlobalInit()) {
        exitSequence();
        return 0;
    }
    m_screenModes.finishStart(m_storedWindowState);
    return 0;
}

void Program::createWindow()
{
    const WindowSettings& w = m_state.settings;
    config::WindowStart start = m_engine.config().run().readWindowStart(m_state.releaseMode);
    m_state.menuStates.difficulty = start.difficulty;
    m_state.menuStates.gameSpeed = start.gameSpeed;
    m_state.menuStates.alwaysOnTop = start.topMost != 0;
    m_storedWindowState = start.windowState;
    m_engine.runtime().errors().setAutoOpenErrorLine(start.developer.autoOpenErrorLine != 0);

    platform::WindowSpec wanted;
    wanted.title = base::cp932ToUtf8(m_state.titleText);
    wanted.clientWidth = w.clientWidth;
    wanted.clientHeight = w.clientHeight;
    wanted.resizable = w.freeClientArea;
    wanted.statusBar = !m_state.releaseMode;
    // A stored position that lies too far off the screen goes back to the
    // system's choice.
    platform::ScreenArea screen = m_window.screen();
    int x = start.windowX;
    int y = start.windowY;
    if (start.restorePosition == 0 || x == -9999 || x < screen.x - w.clientWidth * 40 / 100 ||
        x > screen.x + screen.width - w.clientWidth / 5)
        x = platform::WindowSpec::kDefaultPosition;
    if (start.restorePosition == 0 || y == -9999)
        y = platform::WindowSpec::kDefaultPosition;
    else if (y < screen.y)
        y = screen.y;
    else if (y > screen.y + screen.height - w.clientHeight / 3)
        y = screen.y + screen.height - w.clientHeight / 3;
    if (x == platform::WindowSpec::kDefaultPosition)
        y = platform::WindowSpec::kDefaultPosition;
    wanted.x = x;
    wanted.y = y;
    if (!m_window.create(wanted))
        return;
    if (wanted.statusBar)
        m_window.setStatusText(kStatusText);
    m_window.setAlwaysOnTop(m_state.menuStates.alwaysOnTop);
}

void Program::adjustMenu()
{
    config::Configuration& config = m_engine.config();
    MenuChoices& c = m_state.menuChoices;
    const WindowSettings& w = m_state.settings;
    auto setting = [&](const char* key, int fallback) { return config.game().integer(key, fallback); };
    if (w.helpFile.empty() || w.helpFile == "none")
        c.removed.insert({Cmd::kHelp, Cmd::kHelpAsF1});
    if (w.loadSaveDisable)
        c.greyed.insert({Cmd::kSave, Cmd::kLoad, Cmd::kSaveAs, Cmd::kLoadNamed, Cmd::kQuickSave, Cmd::kQuickLoad});
    if (w.noSaveAs)
        c.removed.insert({Cmd::kSaveAs, Cmd::kLoadNamed});
    if (c.variant != MenuVariant::Pex && setting("RETLASTSEL_ENABLE", 1) == 0)
        c.removed.insert(Cmd::kPreviousChoice);
    if (setting("FONTSEL", 1) == 0)
        c.removed.insert(Cmd::kFont);
    if (setting("VOICESEL", 1) == 0)
        c.removed.insert(Cmd::kVoiceDialog);
    if (setting("JOYUSE", 0) == 0)
        c.removed.insert(Cmd::kJoystick);
    if (w.captureDisable)
        c.greyed.insert(Cmd::kCapture);
    if (w.fnDisable)
        c.removed.insert({Cmd::kAuto, Cmd::kReadSkip, Cmd::kForceSkip, Cmd::kConfig});
    if (setting("WIDEMODEMENU", 0) == 0)
        c.removed.insert(Cmd::kWideMode);
    if (m_state.releaseMode)
        c.removed.insert(Cmd::kErrorLog);
    // Self-voicing is offered only while a speech service answers.
    if (!m_engine.text().selfVoicing().speech()->available())
        c.removed.insert(Cmd::kSelfVoicing);
}

void Program::refreshMenu() { m_window.setMenu(buildMenu(m_state.menuChoices, currentMenuStates())); }

const MenuStates& Program::currentMenuStates()
{
    MenuStates& s = m_state.menuStates;
    s.inputBlocked = m_requests.lockInForce();
    runtime::SkipModes& modes = m_engine.runtime().scheduler().modes();
    s.nextChoiceAvailable = modes.nextChoiceAvailable;
    s.previousChoiceAvailable = modes.previousChoiceAvailable;
    s.savingAvailable = !m_state.settings.loadSaveDisable && m_engine.saves().savingAvailable();
    s.selfVoicing = m_engine.text().selfVoicing().enabled();
    return s;
}

int Program::screenCapture()
{
    runtime::ErrorReporter& errors = m_engine.runtime().errors();
    graphics::Page* front = m_presentation.frontPage();
    if (!front) {
        errors.InfoBox(base::engineText("キャプチャする画面がありません"));
        return -1;
    }
    if (front->is8bit)
        return -1;
    config::Configuration& config = m_engine.config();
    std::string prefix =
        m_state.releaseMode ? base::cp932ToUtf8(config.game().text("CAPTURE_NAME", "Capture_")) : m_window.title();
    // The name is a file name, not a path: no folder separators from the
    // title or the settings.
    for (char& ch : prefix)
        if (ch == '/')
            ch = '_';
    platform::LocalTime t = m_platform.clock.localTime();
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string name = prefix + "(" + std::to_string(t.year) + "年" + two(t.month) + "月" + two(t.day) + "日 " +
        two(t.hour) + "時" + two(t.minute) + "分" + two(t.second) + "秒).bmp";
    if (base::utf8ToCp932(name).size() >= 192) {
        errors.ErrorBox(base::engineText("ファイル名が長すぎます"));
        return -1;
    }
    std::string folder = config.store().readText("CapFolder", "");
    if (folder.empty())
        folder = m_platform.files.currentDirectory() + "/savedata";
    m_platform.files.createDirectories(folder);
    std::optional<std::string> chosen =
        m_platform.dialogs.chooseSaveFile("画面の保存(キャプチャ)", "BMP Files (*.BMP)", "bmp", folder, name);
    if (!chosen)
        return -1;
    std::vector<uint8_t> bmp = graphics::encodeBmp(*front, {0, 0, front->width, front->height});
    if (bmp.empty() || !m_platform.files.writeFileAtomic(*chosen, bmp, true)) {
        errors.ErrorBox(base::engineText("エラーです"));
        return -1;
    }
    if (size_t slash = chosen->rfind('/'); slash != std::string::npos)
        config.store().writeText("CapFolder", chosen->substr(0, slash));
    return 0;
}

bool Program::writeScreenshot()
{
    graphics::Page* front = m_presentation.frontPage();
    if (!front) {
        std::fprintf(stderr, "quoril: --screenshot: there is no front page to write\n");
        return false;
    }
    std::vector<uint8_t> png = graphics::encodePng(*front);
    if (png.empty() || !m_platform.files.writeFileAtomic(m_options.screenshotFile, png, true)) {
        std::fprintf(stderr, "quoril: cannot write %s\n", m_options.screenshotFile.c_str());
        return false;
    }
    return true;
}

void Program::prerenderGlyphCaches()
{
    // The caches the settings file names ("FC_NAME", "FC_NAME2") are built
    // from the character list once, which takes seconds: the status bar
    // (the title in release mode) counts the characters and the window keeps
    // answering; a headless run shows a progress line on standard error.
    if (m_state.settings.loadSaveDisable)
        return; // the files could not be written
    const bool terminal = platform::standardErrorIsTerminal();
    int shownPercent = -1;
    bool started = false;
    m_engine.text().fonts().prerenderFromSettings([&](int done, int total) {
        const int percent = total > 0 ? done * 100 / total : 100;
        if (percent == shownPercent)
            return;
        shownPercent = percent;
        if (m_options.headless) {
            // On a terminal the line is redrawn in place; into a file or a
            // pipe only its start and its end are written.
            if (terminal)
                std::fprintf(stderr, "\rquoril: building the glyph cache: %d/%d characters%s", done, total,
                    done == total ? "\n" : "");
            else if (!started || done == total)
                std::fprintf(stderr, "quoril: building the glyph cache: %d/%d characters\n", done, total);
            std::fflush(stderr);
            started = done != total;
            return;
        }
        const std::string text =
            base::formatMessage(base::engineText("フォントキャッシュを作成しています（%d/%d）"), {done, total});
        if (m_state.releaseMode)
            m_window.setTitle(base::cp932ToUtf8(text));
        else
            m_window.setStatusText(base::cp932ToUtf8(text));
        m_window.present();
        m_host.pump();
        if (done == total) {
            if (m_state.releaseMode)
                m_window.setTitle(base::cp932ToUtf8(m_state.titleText));
            else
                m_window.setStatusText(kStatusText);
        }
    });
}

bool Program::runGlobalInit()
{
    runtime::ScriptRuntime& rt = m_engine.runtime();
    runtime::ScriptObject* start = rt.objects().GetScriptObject("start");
    if (m_state.quitRequested)
        return false;
    const runtime::FunctionEntry* init = nullptr;
    constexpr uint32_t kInit = base::nameHash("$init@GLOBAL");
    if (start)
        for (const runtime::FunctionEntry& f : start->functions)
            if (f.hash == kInit && f.offset < start->codeSize)
                init = &f;
    if (!init) {
        rt.errors().ErrorBox(base::engineText("[start.qsr]に $init@GLOBAL 関数がありません"));
        return false;
    }
    rt.setInitRunning(true);
    rt.runFunction({start->code.get() + init->offset, start});
    // Effects the initialisation started do not outlive it; its music does.
    m_engine.channels().stopSoundEffects();
    m_musicOfInitPlays = true;
    // Everything the global initialisation made belongs to the system from
    // now on: its events, pages and sprites outlive every game reset.
    rt.events().makeAllPermanent();
    m_engine.graphics().keepAll();
    rt.setInitRunning(false);
    return !m_state.quitRequested;
}

void Program::raiseStartEvent(int loaded, int messageWindowOpen)
{
    runtime::ScriptValue args[3] = {runtime::ScriptValue::makeInt(messageWindowOpen),
        runtime::ScriptValue::adoptString(runtime::ScriptString::create("")), runtime::ScriptValue::makeInt(loaded)};
    m_engine.runtime().events().raiseAll(kStartEvent, args);
    for (runtime::ScriptValue& v : args)
        runtime::release(v);
}

int Program::runLoop()
{
    runtime::ScriptRuntime& rt = m_engine.runtime();
    while (!m_state.quitRequested) {
        resetGameState();
        std::string name = rt.shell().restartObject;
        rt.shell().restartObject.clear();
        std::string objectName = name.empty() ? std::string("start") : name;
        runtime::ScriptObject* object = rt.objects().GetScriptObject(objectName);
        if (m_state.quitRequested)
            break;
        if (!object || object->entry < 0 || static_cast<uint32_t>(object->entry) >= object->codeSize) {
            rt.errors().ErrorBox(base::formatMessage(base::engineText("[%s]実行関数が設定されていません。"),
                {std::string_view(name.empty() ? std::string("start.qrs") : name)}));
            // Nothing can run: the game cannot start, so the program ends.
            exitSequence();
            break;
        }
        runtime::ScriptThread* main = rt.threads().main();
        main->current().position = object->code.get() + object->entry;
        main->current().object = object;
        int loaded = 0;
        int messageWindow = 0;
        while (true) {
            raiseStartEvent(loaded, messageWindow);
            m_state.titleRequested = false;
            int32_t result = rt.scheduler().RunScripts();
            if (m_state.quitRequested || rt.shell().exitRequested)
                break;
            // The screen page is the front page again for the next start.
            if (graphics::Page* screen = m_engine.graphics().pages().find(m_presentation.screenPageHandle()))
                m_presentation.switchFrontPage(screen);
            if (result != runtime::kRunLoadRequested)
                break;
            // A saved game: the reset, the main thread rebuilt from the
            // file, the sound as it was; the thread resumes at its save
            // point. A file that does not load leaves the reset state, from
            // which a new game starts.
            resetGameState();
            persist::LoadOutcome outcome = m_engine.saves().performLoad();
            if (!outcome.restored)
                break;
            m_engine.restoreSound(outcome.sound);
            loaded = 1;
            messageWindow = outcome.messageWindowOpen;
        }
        if (rt.shell().exitRequested && !m_state.quitRequested)
            exitSequence();
        if (m_state.quitRequested)
            break;
        // The game starts again. A main thread that ended within its first
        // slice left no frame in which the window was heard or the stepped
        // clock moved: without this a game whose entry function returns at
        // once would start again for ever, deaf to closing and to the run
        // limits.
        m_host.pump();
        m_host.idle(0);
    }
    return m_state.exitCode;
}

void Program::storeWindowState()
{
    config::ExitState state;
    state.difficulty = m_state.menuStates.difficulty;
    state.gameSpeed = m_state.menuStates.gameSpeed;
    state.topMost = m_state.menuStates.alwaysOnTop ? 1 : 0;
    state.fullScreen = m_presentation.fullScreen();
    state.fullScreenBits = m_presentation.settings().fullScreenBits;
    state.fullScreenFrequency = m_presentation.settings().fullScreenFrequency;
    platform::WindowPlacement p = m_window.placement();
    state.windowX = p.x;
    state.windowY = p.y;
    state.windowState = state.fullScreen ? 1 : 0;
    m_engine.config().run().storeExitState(state);
}

void Program::exitSequence()
{
    if (m_exitDone)
        return;
    m_exitDone = true;
    storeWindowState();
    for (ExitStep& s : m_exitSteps) {
        showTitle(s.name);
        s.run();
    }
    // Sound stops once its state has been written by the steps above.
    m_engine.sound().StopAllStreams();
    m_state.quitRequested = true;
    m_state.exitCode = 0;
    // The exit may come from inside a system call or a box shown by one:
    // the run stops at the end of this slice, and what the running code
    // still uses is released once RunScripts has returned.
    m_engine.runtime().setRunState(runtime::kRunStop);
}

void Program::releaseAll()
{
    if (m_released)
        return;
    m_released = true;
    runtime::ScriptRuntime& rt = m_engine.runtime();
    for (const char* name : {"thumbnail", "eternal", "global", "save_global", "save_threadglobal", "save_local",
             "QUORIL", "ReleaseSpriteAll", "ReleaseEventAll", "FreeThreadList", "RemoveFont", "ForExec"})
        showTitle(name);
    rt.scheduler().resetTiming();
    showTitle("ExecOut - END");
    // The engine writes the read marks and the system file and then
    // releases the runtime when it goes, with the eternal variables still
    // there for the write.
    showTitle("KATAZUKE");
    if (m_exitDone)
        m_engine.config().run().finishExit();
    // What the player saw last, before the window goes back and the front
    // page is dropped.
    if (!m_options.screenshotFile.empty() && !writeScreenshot())
        m_screenshotFailed = true;
    m_presentation.leaveFullScreen();
    m_presentation.setFrontPage(nullptr);
    showTitle("KATAZUKE - END");
    m_window.destroy();
}

} // namespace quoril::shell
