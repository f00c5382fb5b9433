// The save point, saves, the deferred load, quick and named saves.
#include "persist/save_games.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/sjis_text.h"
#include "persist/save_slots.h"
#include "persist/system_data.h"
#include "persist/value_block.h"
#include "runtime/script_object.h"
#include "runtime/script_runtime.h"

#include <cstdio>

namespace quoril::persist {

namespace {

// A system-call instruction: opcode (2), identifier (4), argument count (2).
constexpr int kSyscallLength = 8;

constexpr char kWriteFailed[] = "ファイルの書き込みでエラーが発生しました";
constexpr char kQuickSaveAsk[] = "クイックセーブします。よろしいですか？";
constexpr char kQuickSaved[] = "クイックセーブしました";
constexpr char kQuickLoadAsk[] = "クイックロードします。よろしいですか？";
constexpr char kNoQuickSave[] = "クイックセーブされていません";
constexpr char kLoadFailed[] = "ロードに失敗しました";
constexpr char kNameTooLong[] = "ファイル名が長すぎます";
constexpr char kSaveTitle[] = "データに名前を指定してセーブ";
constexpr char kLoadTitle[] = "データの名前を指定してロード";
constexpr char kFilter[] = "ゲームデータ (*.sav)|*.sav";
constexpr size_t kMaxChosenPath = 192;

// Code start plus a stored offset, checked against the object's code.
bool positionAt(const runtime::ScriptObject& object, uint32_t offset, const uint8_t*& out)
{
    if (offset > object.codeSize)
        return false;
    out = object.codeBegin() + offset;
    return true;
}

} // namespace

void SaveGames::setSavePermitted(bool on)
{
    m_savePermitted = on;
    if (m_s.hooks.refreshMenu)
        m_s.hooks.refreshMenu();
}

bool SaveGames::savingDisabled() const { return m_s.runtime.settings().gameInt("LOADSAVEDISABLE", 0) == 1; }

std::string SaveGames::pathOf(std::string_view relative) const { return pathInFolder(m_s.saveFolder(), relative); }

void SaveGames::makeSaveFolder() const
{
    std::string folder = m_s.saveFolder();
    m_s.runtime.platform().files.createDirectories((folder.empty() ? std::string() : folder + "/") + "savedata");
}

void SaveGames::savePoint(std::optional<std::string_view> title, bool fromMainThread)
{
    if (title)
        m_header.title = std::string(base::prefixWithin(*title, kMaxTitleBytes));
    if (!m_snapshotPermitted || !m_savePermitted)
        return;
    runtime::ScriptRuntime& rt = m_s.runtime;
    runtime::ScriptThread* main = rt.threads().main();
    if (!main)
        return;
    m_snapshot.take(*main, rt.globals(), fromMainThread ? kSyscallLength : 0);
    if (m_s.hooks.sound)
        m_header.sound = m_s.hooks.sound();
    m_header.messageWindowOpen = m_s.hooks.messageWindowOpen && m_s.hooks.messageWindowOpen() ? 1 : 0;
    if (m_s.hooks.history) {
        std::span<const uint8_t> h = m_s.hooks.history();
        std::copy_n(h.begin(), std::min(h.size(), m_header.history.size()), m_header.history.begin());
    }
    bool first = !m_snapshotTaken;
    m_snapshotTaken = true;
    // The first snapshot makes saving available: the menu offers it.
    if (first && m_s.hooks.refreshMenu)
        m_s.hooks.refreshMenu();
}

bool SaveGames::writeFile(const std::string& path, std::span<const uint8_t> bytes)
{
    makeSaveFolder();
    return m_s.runtime.platform().files.writeFileAtomic(path, bytes, true);
}

bool SaveGames::writeSnapshot(const std::string& path)
{
    if (savingDisabled())
        return false;
    bool ok = false;
    if (m_snapshotTaken) {
        encodeSaveInto(m_writeBuffer, m_header, m_thumbnail, m_snapshot.frames(), m_snapshot.globals(),
            m_snapshot.threadGlobals(), m_snapshot.stack());
        ok = writeFile(path, m_writeBuffer);
        if (!ok)
            m_s.runtime.errors().ErrorBox(base::engineText(kWriteFailed));
    }
    // What outlives saves goes to the disk with every save.
    m_s.system.writeSystemFile();
    return ok;
}

void SaveGames::saveSlot(int32_t slot)
{
    if (!m_savePermitted)
        return;
    if (!isLastSlot(slot) || !m_loadedSinceSave)
        writeSnapshot(pathOf(saveFileName(slot, quickNum())));
    m_loadedSinceSave = false;
}

int32_t SaveGames::requestLoadSlot(int32_t slot)
{
    std::string path = pathOf(saveFileName(slot, quickNum()));
    if (!m_s.runtime.platform().files.openRead(path))
        return -1;
    // A damaged save is refused before the game reset, as by the quick
    // load: the game the player is in goes on and the script hears -1.
    if (!loadsWhole(path))
        return -1;
    requestLoad(path);
    return 0;
}

void SaveGames::requestLoad(const std::string& path)
{
    m_loadPath = path;
    m_s.runtime.setRunState(runtime::kRunLoadRequested);
    m_loadedSinceSave = true;
    m_savePermitted = true;
    m_snapshotPermitted = true;
    if (m_s.hooks.leaveMenuMode)
        m_s.hooks.leaveMenuMode();
}

void SaveGames::resetFlags()
{
    m_savePermitted = false;
    m_snapshotPermitted = false;
    m_snapshotTaken = false;
}

void SaveGames::resetSnapshot()
{
    m_snapshot.release();
    m_header.history.fill(0);
    if (m_s.hooks.restoreHistory)
        m_s.hooks.restoreHistory(m_header.history);
}

LoadOutcome SaveGames::performLoad()
{
    runtime::ScriptRuntime& rt = m_s.runtime;
    LoadOutcome outcome;
    SaveContents& c = m_contents;
    auto finish = [&] {
        // Whatever came of it, the game may be saved again and the history
        // is the header's.
        m_savePermitted = true;
        m_snapshotPermitted = true;
        if (m_s.hooks.restoreHistory)
            m_s.hooks.restoreHistory(m_header.history);
        if (!outcome.restored && !outcome.error.empty())
            rt.errors().DebugLog(base::utf8ToCp932("load: " + m_loadPath + ": " + outcome.error));
        if (m_s.hooks.refreshMenu)
            m_s.hooks.refreshMenu();
        return outcome;
    };
    // A load the request checked whole takes what the check decoded; any
    // other reads its file now.
    bool checked = !m_checkedPath.empty() && m_checkedPath == m_loadPath;
    m_checkedPath.clear();
    if (!checked) {
        if (!platform::readWholeFileInto(rt.platform().files, m_loadPath, m_readBuffer)) {
            outcome.error = "the file cannot be read";
            return finish();
        }
        if (decodeSave(m_readBuffer, c, outcome.error) != SaveRead::Loaded)
            return finish();
    }

    // Every frame's object and position is checked before anything of the
    // game is touched, so a damaged file is refused whole.
    struct Resolved {
        runtime::ScriptObject* object = nullptr;
        const uint8_t* words[6] = {};
    };
    std::vector<Resolved> resolved(c.frames.size());
    auto stackCount = static_cast<uint32_t>(c.stack.size());
    for (size_t d = 0; d < c.frames.size() && outcome.error.empty(); ++d) {
        const FrameRecord& r = c.frames[d];
        Resolved& out = resolved[d];
        auto base = static_cast<int32_t>(r.words[1]);
        auto top = static_cast<int32_t>(r.words[2]);
        bool innermost = d + 1 == c.frames.size();
        if (base < 0 || top < base || uint32_t(top) > stackCount || (innermost && uint32_t(top) != stackCount)) {
            outcome.error = "call frame " + std::to_string(d) + " has a stack range outside the saved stack";
            break;
        }
        if (r.object.empty())
            continue;
        // Frames of one object in a row (calls within it) take the look-up
        // of the first: the loader checks the object's file each time.
        if (d > 0 && resolved[d - 1].object && c.frames[d - 1].object == r.object)
            out.object = resolved[d - 1].object;
        else
            out.object = rt.objects().GetScriptObject(r.object);
        if (!out.object) {
            outcome.error = "the script object " + r.object + " cannot be loaded";
            break;
        }
        bool ok = positionAt(*out.object, r.words[0], out.words[0]);
        for (int w = 5; w < 10 && ok; ++w) {
            auto v = static_cast<int32_t>(r.words[w]);
            bool set = w < 8 ? v > 0 : v != 0;
            if (set)
                ok = positionAt(*out.object, r.words[w], out.words[w - 4]);
        }
        if (!ok)
            outcome.error = "call frame " + std::to_string(d) + " points outside the code of " + r.object;
    }
    runtime::ScriptThread* main = rt.threads().main();
    if (!main && outcome.error.empty())
        outcome.error = "there is no main thread";
    if (!outcome.error.empty()) {
        releaseContents(c);
        return finish();
    }

    // The file checked out: the live state takes it.
    m_header = std::move(c.header);
    // Swapped, so the memory of the old picture takes the next load's.
    if (c.thumbnail.width != 0)
        std::swap(m_thumbnail, c.thumbnail);
    main->depth = static_cast<int32_t>(c.frames.size()) - 1;
    for (size_t d = 0; d < c.frames.size(); ++d) {
        const FrameRecord& r = c.frames[d];
        runtime::ScriptFrame& f = main->frames[d];
        f = runtime::ScriptFrame {};
        f.object = resolved[d].object;
        f.position = resolved[d].words[0];
        f.base = static_cast<int32_t>(r.words[1]);
        f.top = static_cast<int32_t>(r.words[2]);
        f.callMode = static_cast<int32_t>(r.words[3]);
        f.line = static_cast<int32_t>(r.words[4]);
        f.leftHandler = resolved[d].words[1];
        f.rightHandler = resolved[d].words[2];
        f.middleHandler = resolved[d].words[3];
        f.skipTarget = resolved[d].words[4];
        f.returnRedirect = resolved[d].words[5];
    }
    // The tables read from the file become the game's (their classes were
    // set as they were read); what the game's held before is released.
    rt.globals().swap(c.globals);
    c.globals.clear();
    main->globals.swap(c.threadGlobals);
    c.threadGlobals.clear();
    main->stack.ensure(static_cast<int32_t>(stackCount) + 1);
    for (uint32_t i = 0; i < stackCount; ++i)
        main->stack[static_cast<int32_t>(i)] = c.stack[i];
    c.stack.clear();
    // The first text after the load counts as read.
    rt.scheduler().modes().alreadyRead = true;
    rt.threads().makeCurrent(main);

    outcome.restored = true;
    outcome.sound = m_header.sound;
    outcome.messageWindowOpen = m_header.messageWindowOpen;
    return finish();
}

int32_t SaveGames::quickNum() const { return m_s.runtime.settings().userInt("QuickNum", 0); }

void SaveGames::quickSave()
{
    runtime::ScriptRuntime& rt = m_s.runtime;
    base::SettingsAccess& settings = rt.settings();
    int ask = settings.userInt("QuicksaveFailsafe", settings.gameInt("QUICKSAVE_FAILSAFE", 0));
    if (ask != 0 && !rt.errors().AskBox(base::engineText(kQuickSaveAsk)))
        return;
    int k = static_cast<int>((int64_t(quickNum()) + 1) % kQuickSaves);
    if (k < 0)
        k += kQuickSaves;
    // A quick save that was not written (its error box shown) neither says
    // it was saved nor moves QuickNum on, so the next quick load still
    // finds the newest quick save that exists.
    if (!writeSnapshot(pathOf(quickFileName(k))))
        return;
    m_loadedSinceSave = false;
    settings.setUserInt("QuickNum", k);
    rt.errors().InfoBox(base::engineText(kQuickSaved));
}

bool SaveGames::loadsWhole(const std::string& path)
{
    // The same checks the load performs after the game reset, made before
    // it, so that a file refused here leaves the game running as it is.
    // The decoded contents wait for the load (the values are the file's
    // own, untouched by the reset in between).
    std::string error;
    m_checkedPath.clear();
    if (!platform::readWholeFileInto(m_s.runtime.platform().files, path, m_readBuffer))
        error = "the file cannot be read";
    else
        decodeSave(m_readBuffer, m_contents, error);
    if (error.empty()) {
        m_checkedPath = path;
        return true;
    }
    releaseContents(m_contents);
    m_s.runtime.errors().DebugLog(base::utf8ToCp932("load: " + path + ": " + error));
    return false;
}

void SaveGames::quickLoad()
{
    runtime::ScriptRuntime& rt = m_s.runtime;
    base::SettingsAccess& settings = rt.settings();
    std::string path = pathOf(saveFileName(10003, quickNum()));
    int ask = settings.userInt("QuickloadFailsafe", settings.gameInt("QUICKLOAD_FAILSAFE", 2));
    if (ask != 0 && !rt.errors().AskBox(base::engineText(kQuickLoadAsk)))
        return;
    auto head = platform::readFileStart(rt.platform().files, path, sizeof kSaveMagic);
    if (!head) {
        rt.errors().InfoBox(base::engineText(kNoQuickSave));
        return;
    }
    if (!hasSaveMagic(*head) || !loadsWhole(path)) {
        rt.errors().InfoBox(base::engineText(kLoadFailed));
        return;
    }
    requestLoad(path);
}

std::string SaveGames::proposedName() const
{
    // The title up to its first "㊥", with the characters a file name cannot
    // hold replaced by their full-width forms; double-byte characters are
    // taken whole.
    std::string title = m_header.title;
    std::string cut = base::engineText("㊥");
    if (long at = base::findTextNoCase(title, cut); at >= 0)
        title.resize(base::byteOffsetOfChar(title, static_cast<size_t>(at)));
    static constexpr struct {
        char c;
        uint16_t wide;
    } kWide[] = {{'\\', 0x818F}, {'/', 0x815E}, {':', 0x8146}, {',', 0x8143}, {';', 0x8147}, {'*', 0x8196},
        {'?', 0x8148}, {'\'', 0x8168}, {'<', 0x8183}, {'>', 0x8184}, {'|', 0x8162}};
    std::string out;
    for (size_t i = 0; i < title.size();) {
        size_t n = base::charLength(title, i);
        if (n == 1) {
            char ch = title[i];
            bool replaced = false;
            for (const auto& w : kWide)
                if (w.c == ch) {
                    out.push_back(static_cast<char>(w.wide >> 8));
                    out.push_back(static_cast<char>(w.wide & 0xFF));
                    replaced = true;
                }
            if (!replaced)
                out.push_back(ch);
        } else {
            out.append(title, i, n);
        }
        i += n;
    }
    platform::LocalTime t = m_s.runtime.platform().clock.localTime();
    char fields[5][8];
    std::snprintf(fields[0], sizeof fields[0], "%02d", t.year % 100);
    std::snprintf(fields[1], sizeof fields[1], "%02d", t.month);
    std::snprintf(fields[2], sizeof fields[2], "%02d", t.day);
    std::snprintf(fields[3], sizeof fields[3], "%02d", t.hour);
    std::snprintf(fields[4], sizeof fields[4], "%02d", t.minute);
    return base::formatMessage(base::engineText("%s（%s年%s月%s日 %s時%s分）.sav"),
        {std::string_view(out), std::string_view(fields[0]), std::string_view(fields[1]), std::string_view(fields[2]),
            std::string_view(fields[3]), std::string_view(fields[4])});
}

std::optional<std::string> SaveGames::takeChosenPath(std::optional<std::string> chosen)
{
    if (m_s.hooks.resetInput)
        m_s.hooks.resetInput();
    if (!chosen)
        return std::nullopt;
    if (chosen->size() >= kMaxChosenPath) {
        m_s.runtime.errors().InfoBox(base::engineText(kNameTooLong));
        return std::nullopt;
    }
    if (size_t slash = chosen->rfind('/'); slash != std::string::npos && slash > 0)
        m_dialogFolder = chosen->substr(0, slash);
    return chosen;
}

int32_t SaveGames::namedSave()
{
    if (m_dialogFolder.empty())
        m_dialogFolder = pathOf("savedata");
    makeSaveFolder();
    auto chosen = takeChosenPath(m_s.runtime.platform().dialogs.chooseSaveFile(
        kSaveTitle, kFilter, "sav", m_dialogFolder, base::cp932ToUtf8(proposedName())));
    if (!chosen)
        return -1;
    bool ok = writeSnapshot(*chosen);
    m_loadedSinceSave = false;
    return ok ? 0 : -1;
}

int32_t SaveGames::namedLoad()
{
    if (m_dialogFolder.empty())
        m_dialogFolder = pathOf("savedata");
    auto chosen =
        takeChosenPath(m_s.runtime.platform().dialogs.chooseOpenFile(kLoadTitle, kFilter, "sav", m_dialogFolder));
    if (!chosen)
        return -1;
    auto head = platform::readFileStart(m_s.runtime.platform().files, *chosen, sizeof kSaveMagic);
    if (!head || !hasSaveMagic(*head) || !loadsWhole(*chosen))
        return -1;
    requestLoad(*chosen);
    return 0;
}

} // namespace quoril::persist
