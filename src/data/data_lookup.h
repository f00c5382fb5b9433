// Game-data lookup: the search list of archives and indexed folders, the
// base folder for loose files, and the Ff* operations that find a data file
// by its bare name.
#pragma once

#include "base/game_files.h"
#include "base/reports.h"
#include "data/data_source.h"
#include "data/folder_scan.h"
#include "platform/file_system.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::data {

// Names given to this class are engine names (CP932, '\\' or '/' between
// folders); paths it takes and returns are UTF-8 file-system paths. Loose
// files are found whatever the case of their name.
//
// Every operation takes one lookup lock for its whole run (the sound thread
// opens files while the main thread registers sources), except that the
// boxes Ffopen shows between its tries are shown outside it. The returned
// streams are the caller's and are read outside the lock.
class DataLookup final : public base::GameFiles {
public:
    // Both are borrowed and must outlive the lookup.
    DataLookup(platform::FileSystem& files, base::Reports& reports);
    ~DataLookup() override;

    DataLookup(const DataLookup&) = delete;
    DataLookup& operator=(const DataLookup&) = delete;

    // Registers the source `name` (no extension; CP932): the archive
    // name.arc in the base folder or else the current directory, otherwise
    // the folder `name` there. An archive of a name wins over its folder.
    // New sources go to the end of the search list; a name registered
    // before keeps its place and its stream flag and is loaded again (a V1
    // or V2 archive that is loaded already is kept as it is). Returns the
    // kind (0 folder, 1 V1/V2 archive, 2 V3 archive) or -1 when nothing
    // usable was found, the archive is broken (after the fatal box), or the
    // user cancelled a duplicate-name box.
    int AddDataSource(std::string_view name, bool streamSource);
    // Drops the index of the source; it keeps its place and is skipped
    // until added again. Unknown names are ignored.
    void ReleaseDataSource(std::string_view name);
    // The forms scripts use: the folder and extension of `scriptName` are
    // stripped first.
    int addScriptSource(std::string_view scriptName);
    void releaseScriptSource(std::string_view scriptName);

    // Sets the folder loose files are opened from; a relative path is taken
    // against the current directory. Empty: no loose files are opened, names
    // are found in sources only.
    void SetBaseFolder(std::string_view path);
    // The base folder, absolute with a trailing '/', or empty.
    std::string baseFolder();

    // Opens `name`, asking with the retry box after each failed try; returns
    // nullptr only when the user cancels (where the program cannot end). For
    // an archive member the stream is the archive positioned at the member:
    // read at most Ffsize(name) bytes. `mode` is "rb" or "rt"; both read the
    // bytes as they are.
    std::unique_ptr<platform::InputFile> Ffopen(std::string_view name, std::string_view mode = "rb");
    // One try: the loose file in the base folder (last, for ".ogg" and
    // ".wav"), then the sources in order; names with a folder part are loose
    // files only. nullptr when not found.
    std::unique_ptr<platform::InputFile> Ffprobe(std::string_view name, std::string_view mode = "rb");
    // Length in bytes, 0 when not found. Looks in sources by the file-name
    // part of any name, and skips the folders of stream sources unless the
    // name is a sound file.
    uint64_t Ffsize(std::string_view name);
    // The real file that holds `name` (for an archive member, the archive),
    // in Ffprobe's order; nullopt when not found.
    std::optional<std::string> Ffpath(std::string_view name);
    bool Ffexists(std::string_view name);
    // Last-write time of the loose file or folder-source file that holds
    // `name` in 100-ns file-time units; archives are not consulted. 0 when
    // not found.
    uint64_t Fftime(std::string_view name);

    // Called after each file a folder scan indexes, under the lookup lock,
    // so start-up can keep its progress window painting. Must not call back
    // into this lookup.
    void setScanHook(std::function<void()> hook);

    // What is registered, in search order (for tools, logs and tests).
    struct SourceInfo {
        std::string name;
        std::string path;
        int kind = kKindNone;
        bool streamSource = false;
        size_t indexSize = 0; // members or folder entries; 0 when released
    };
    std::vector<SourceInfo> sources();

    // GameFiles
    std::unique_ptr<platform::InputFile> probe(std::string_view name) override { return Ffprobe(name, "rb"); }
    uint64_t lookupSize(std::string_view name) override { return Ffsize(name); }
    std::optional<Opened> probeWithSize(std::string_view name) override;
    std::optional<std::string> path(std::string_view name) override { return Ffpath(name); }
    uint64_t time(std::string_view name) override { return Fftime(name); }
    int addSource(std::string_view name, bool streamSource) override { return AddDataSource(name, streamSource); }

private:
    struct Hit;
    enum class Walk { Probe, Size, Path, Time };

    DataSource* findSource(std::string_view name);
    int loadSource(DataSource& source);
    int loadArchive(DataSource& source, platform::InputFile& file, const std::string& path);
    int loadFolder(DataSource& source, const std::string& root);
    std::string absolute(const std::string& path);
    void logScanNotice(const ScanNotice& notice);
    std::optional<Hit> find(std::string_view name, Walk walk);

    platform::FileSystem& m_files;
    base::Reports& m_reports;
    std::mutex m_lock;
    std::vector<std::unique_ptr<DataSource>> m_sources;
    std::string m_base;
    std::function<void()> m_scanHook;
    // Scan notices logged already: sources are scanned again whenever an
    // object is missing, and each skip is told once.
    std::set<std::string> m_loggedNotices;
};

} // namespace quoril::data
