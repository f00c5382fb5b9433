// Saving and loading games: the save point's snapshot and the flags that
// permit it, the held thumbnail, saves by slot and to a path, the deferred
// load (requested by a script, a menu or a key, performed by the run loop
// after the game reset), quick saves and saves under a file name.
#pragma once

#include "persist/save_format.h"
#include "persist/save_snapshot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quoril::runtime {
class ScriptRuntime;
}

namespace quoril::persist {

class SystemData;

// What the other subsystems give the header and take back from it.
struct SaveHooks {
    std::function<SavedChannels()> sound;
    std::function<bool()> messageWindowOpen;
    std::function<std::span<const uint8_t>()> history;
    std::function<void(std::span<const uint8_t>)> restoreHistory;
    // The menu shows whether saving is available.
    std::function<void()> refreshMenu;
    // A load request ends menu mode and drops the moved-aside input areas.
    std::function<void()> leaveMenuMode;
    // After a file dialog: the input state starts afresh.
    std::function<void()> resetInput;
};

struct SaveServices {
    runtime::ScriptRuntime& runtime;
    SystemData& system;
    // The save base folder as a file-system path, without a trailing '/'.
    std::function<std::string()> saveFolder;
    SaveHooks hooks;
};

// What the run loop gets from performing a load.
struct LoadOutcome {
    bool restored = false; // the main thread was rebuilt and resumes at the save point
    SavedChannels sound;
    int32_t messageWindowOpen = 0;
    std::string error; // why nothing was restored
};

class SaveGames {
public:
    explicit SaveGames(SaveServices services) : m_s(std::move(services)) {}
    // A load that was checked but never performed still holds its values.
    ~SaveGames() { releaseContents(m_contents); }
    SaveGames(const SaveGames&) = delete;
    SaveGames& operator=(const SaveGames&) = delete;

    // Flags.
    bool savePermitted() const { return m_savePermitted; }
    bool snapshotPermitted() const { return m_snapshotPermitted; }
    bool snapshotTaken() const { return m_snapshotTaken; }
    bool loadedSinceSave() const { return m_loadedSinceSave; }
    void setSavePermitted(bool on);
    void setSnapshotPermitted(bool on) { m_snapshotPermitted = on; }
    // Saving is offered while a snapshot exists and saves are permitted.
    bool savingAvailable() const { return m_snapshotTaken && m_savePermitted; }
    // LOADSAVEDISABLE: nothing is written.
    bool savingDisabled() const;

    // The save point: the title when given (cut to 127 bytes), then, when
    // both permissions are there, a new snapshot of the main thread.
    // `fromMainThread`: the call runs in the main thread, whose innermost
    // position is then set back onto this call.
    void savePoint(std::optional<std::string_view> title, bool fromMainThread);
    const std::string& title() const { return m_header.title; }

    // Writes the snapshot to a file-system path, then the system file.
    // False (after the error box) when the file could not be written.
    bool writeSnapshot(const std::string& path);
    // Save by slot: only while permitted; the last-save slot is skipped
    // while a load was requested and nothing saved since.
    void saveSlot(int32_t slot);

    // Load requests: the run state becomes 2 and the run loop performs the
    // load. -1 when the slot's file cannot be opened or does not decode
    // whole.
    int32_t requestLoadSlot(int32_t slot);
    void requestLoad(const std::string& path);
    const std::string& loadPath() const { return m_loadPath; }
    // After the game reset: reads the load path and, when the file checks
    // out whole, rebuilds the globals and the main thread at its save point.
    // A damaged file touches nothing and is said in the debug log.
    LoadOutcome performLoad();

    // The game reset's two steps: the flags first, the snapshot and the
    // message-history copies later.
    void resetFlags();
    void resetSnapshot();

    // The shell sets its hooks once the window exists.
    SaveHooks& hooks() { return m_s.hooks; }

    // The held thumbnail (written with every save until replaced).
    Thumbnail& thumbnail() { return m_thumbnail; }

    // Quick saves and loads (requests 6 and 5).
    int32_t quickNum() const;
    void quickSave();
    void quickLoad();
    // Through the file dialogs: 0 when written / when a load was requested.
    int32_t namedSave();
    int32_t namedLoad();

    // The file-system path of a relative name ("savedata\\...").
    std::string pathOf(std::string_view relative) const;
    // The proposed name of a named save (CP932).
    std::string proposedName() const;

private:
    void makeSaveFolder() const;
    // Whether the file at `path` decodes whole; a file that does not is
    // said in the debug log. Every load (by slot, quick and named) asks
    // this before the game is reset for it; what it decoded is kept for
    // the load that follows, which then does not read the file again.
    bool loadsWhole(const std::string& path);
    // A file dialog's answer: checked for its length, its folder kept for
    // the next dialog; nullopt for a cancel or a refused path.
    std::optional<std::string> takeChosenPath(std::optional<std::string> chosen);
    bool writeFile(const std::string& path, std::span<const uint8_t> bytes);

    SaveServices m_s;
    SaveHeader m_header;
    SaveSnapshot m_snapshot;
    Thumbnail m_thumbnail;
    std::string m_loadPath;
    std::vector<uint8_t> m_readBuffer;  // the bytes of the last load, its memory kept for the next
    std::vector<uint8_t> m_writeBuffer; // the bytes of the last save, likewise
    SaveContents m_contents;            // what the last load read, its lists' memory kept likewise
    std::string m_checkedPath;          // the file m_contents holds, decoded whole and not yet loaded; "" when none
    std::string m_dialogFolder;
    bool m_savePermitted = false;
    bool m_snapshotPermitted = false;
    bool m_snapshotTaken = false;
    bool m_loadedSinceSave = false;
};

} // namespace quoril::persist
