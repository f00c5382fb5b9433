// What outlives every save in one process: the seen names, the eternal
// variables and the read marks, read once at the first game reset and
// written at exit (the system file also after every save).
#pragma once

#include "persist/read_mark_store.h"
#include "persist/seen_names.h"

#include <functional>
#include <string>

namespace quoril::platform {
class FileSystem;
}
namespace quoril::base {
class SettingsAccess;
}
namespace quoril::runtime {
class ErrorReporter;
class VariableTable;
} // namespace quoril::runtime

namespace quoril::persist {

struct SystemDataServices {
    platform::FileSystem& files;
    base::SettingsAccess& settings;
    runtime::ErrorReporter& errors;
    runtime::VariableTable& eternals;
    // The save base folder as a file-system path, without a trailing '/'.
    std::function<std::string()> saveFolder;
};

class SystemData {
public:
    explicit SystemData(SystemDataServices services) : m_s(std::move(services)) {}

    // At every game reset; only the first one reads the files: the read
    // marks early in the reset, the system file later (loadOnce: both).
    void loadReadMarksOnce();
    void loadSystemFileOnce();
    void loadOnce()
    {
        loadReadMarksOnce();
        loadSystemFileOnce();
    }
    bool loaded() const { return m_loaded || m_marksLoaded; }

    // The system file: after every save and at exit. Nothing is written
    // while saving and loading are disabled; write failures are silent.
    void writeSystemFile();
    // The read marks, at exit.
    void writeReadMarks();

    SeenNames& seenNames() { return m_seen; }
    ReadMarkStore& readMarks() { return m_readMarks; }

private:
    bool savingDisabled();
    std::string path(const char* relative);
    bool write(const char* relative, std::span<const uint8_t> bytes);
    void keepDamaged(const char* relative, std::span<const uint8_t> bytes);
    // Whether a file that could not be read is there all the same (no read
    // permission, a folder in its place): said in the debug log.
    bool presentButUnreadable(const char* relative);

    SystemDataServices m_s;
    SeenNames m_seen;
    ReadMarkStore m_readMarks;
    bool m_loaded = false;
    bool m_marksLoaded = false;
    // A file that is there but could not be read is never replaced: writing
    // it would put what this run knows in place of what the player earned.
    bool m_systemFileUnreadable = false;
    bool m_readMarksUnreadable = false;
};

} // namespace quoril::persist
