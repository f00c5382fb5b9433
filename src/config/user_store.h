// The per-user store ("registry") of one game section: string values by name, kept in a file.
#pragma once

#include "config/store_format.h"
#include "platform/environment.h"
#include "platform/file_system.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quoril::config {

// Values live in memory and in "<configRoot>/quoril/<G>/<L>.ini" (see
// store_location.h and docs/settings.md). The file is read once, at the
// first access. Every write changes the value in memory and rewrites the
// whole file through FileSystem::writeFileAtomic, so other values are never
// lost and a crash never leaves half a file. Failures are silent towards
// the scripts: a failed read gives the caller's default; a failed write
// keeps the value in memory for this run and reaches the file with the next
// write that succeeds. The file never passes kMaxFileBytes: a write that
// would make it larger is refused and changes nothing, and a larger file
// (which this store never writes) is read up to the limit and never
// replaced, so no value beyond the limit is ever lost. Names compare ignoring ASCII case. Names and values
// are engine text (CP932). Used from the main thread only.
class UserStore {
public:
    // Buffer sizes of string reads: the engine's own reads and the script call.
    static constexpr size_t kTextBuffer = 512;
    static constexpr size_t kScriptTextBuffer = 2048;
    // The largest store file: the writer refuses to pass it, the reader
    // reads no more (a larger file is damaged: its start is read, and it is
    // left as it is).
    static constexpr size_t kMaxFileBytes = 16u << 20;

    enum class Write {
        Written,      // in memory and in the file
        KeptInMemory, // the file could not be written; the next write retries
        TooLarge,     // the file would pass kMaxFileBytes: nothing changed
    };

    // `configRoot` is the user's configuration folder (Environment::
    // userConfigDirectory()); `globalName` and `localName` are REG_GLOBAL and
    // REG_LOCAL of the game.
    UserStore(platform::FileSystem& files, std::string_view configRoot, std::string_view globalName,
        std::string_view localName);
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // The stored text, nullopt when the name has no value.
    std::optional<std::string> find(std::string_view name);
    // Decimal conversion of the stored text (letters only read as 0); the
    // fallback when the name has no value.
    int readInt(std::string_view name, int fallback);
    // The stored text or the fallback, cut as a C buffer of `bufferSize`
    // bytes would hold it.
    std::string readText(std::string_view name, std::string_view fallback, size_t bufferSize = kTextBuffer);

    // Store "%d" of the value / the text. With `flush` the file reaches the
    // disk before returning (the crash flags need this). Returns whether the
    // file was written; the value is kept in memory either way.
    bool writeInt(std::string_view name, int value, bool flush = false);
    bool writeText(std::string_view name, std::string_view value, bool flush = false);
    // The same, telling why a value did not reach the file.
    Write write(std::string_view name, std::string_view value, bool flush = false);
    // Rewrites the file now, with `flush` reaching the disk.
    bool save(bool flush);

    // Deletes the section: the section file, then the first-level folder
    // when nothing else is left in it. The store is empty afterwards.
    void removeSection();

    // Values in the order they were first stored.
    std::vector<StoreEntry> entries();
    const std::string& filePath() const { return m_filePath; }
    const std::string& folderPath() const { return m_folderPath; }

private:
    void ensureLoaded();
    StoreEntry* entry(std::string_view name);
    bool saveText(const std::string& text, bool flush);

    platform::FileSystem& m_files;
    std::string m_folderPath;
    std::string m_filePath;
    bool m_loaded = false;
    // False when a file exists that could not be read: writing would then
    // replace values we never saw, so the file is left alone.
    bool m_writable = true;
    // True while the file holds exactly what memory holds.
    bool m_inSync = true;
    std::vector<StoreEntry> m_entries;
    std::unordered_map<std::string, size_t> m_index; // storeNameKey -> m_entries index
};

} // namespace quoril::config
