// The search list, source loading and the Ff* lookups.
#include "data/data_lookup.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/name_hash.h"
#include "base/sjis_text.h"
#include "data/folder_files.h"
#include "data/folder_scan.h"
#include "data/name_key.h"

#include <algorithm>

namespace quoril::data {

namespace {

// Leaves the stream at its start on success, so find can hand the same stream to the caller after
// measuring it.
std::optional<uint64_t> lengthOf(platform::InputFile& file)
{
    if (!file.seek(0, platform::SeekOrigin::End))
        return std::nullopt;
    int64_t length = file.tell();
    if (length < 0 || !file.seek(0, platform::SeekOrigin::Begin))
        return std::nullopt;
    return static_cast<uint64_t>(length);
}

bool isTextFile(std::string_view fileName) { return base::equalsNoCase(base::extensionPart(fileName), ".txt"); }

} // namespace

// What a walk found: an open stream and its length (Probe), a length or a
// time (Size, Time), or a path (Path).
struct DataLookup::Hit {
    std::unique_ptr<platform::InputFile> file;
    std::string path;
    uint64_t value = 0;
};

DataLookup::DataLookup(platform::FileSystem& files, base::Reports& reports) : m_files(files), m_reports(reports) {}

DataLookup::~DataLookup() = default;

// Uses the current directory at the time of the call. Links and letter case are left alone;
// callers that need the real path use resolve.
std::string DataLookup::absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return m_files.currentDirectory() + "/" + path;
}

// Expects m_lock to be held. Released sources are found too, because they stay in the list.
DataSource* DataLookup::findSource(std::string_view name)
{
    for (auto& source : m_sources)
        if (base::equalsNoCase(source->name, name))
            return source.get();
    return nullptr;
}

// The order of first successful registration is the search order. A name already listed is
// reloaded in its place and keeps its original `streamSource`, whatever is passed now. The lock is
// held throughout loading, including any question put to the user.
int DataLookup::AddDataSource(std::string_view name, bool streamSource)
{
    std::lock_guard guard(m_lock);
    if (DataSource* source = findSource(name)) {
        // A loaded V1/V2 archive is kept; anything else is loaded afresh in
        // its place, so files added since are indexed.
        if (source->kind == kKindArchive32 && source->hasIndex())
            return kKindArchive32;
        return loadSource(*source);
    }
    auto source = std::make_unique<DataSource>();
    source->name = std::string(name);
    source->streamSource = streamSource;
    int kind = loadSource(*source);
    // A new source that fails to load is not listed, whereas a known one whose reload fails stays
    // in the list.
    if (kind != kKindNone)
        m_sources.push_back(std::move(source));
    return kind;
}

void DataLookup::ReleaseDataSource(std::string_view name)
{
    std::lock_guard guard(m_lock);
    // The entry itself remains, so it keeps its place in the search order and a later
    // AddDataSource finds it there by name.
    if (DataSource* source = findSource(name))
        source->dropIndex();
}

// Cuts the name down in the same way as releaseScriptSource, so the same script argument reaches
// the same source in both calls.
int DataLookup::addScriptSource(std::string_view scriptName)
{
    return AddDataSource(base::baseNamePart(scriptName), false);
}

void DataLookup::releaseScriptSource(std::string_view scriptName) { ReleaseDataSource(base::baseNamePart(scriptName)); }

int DataLookup::loadSource(DataSource& source)
{
    // Everything from an earlier load is cleared first, so each failing return below leaves the
    // source with kind none and no stale path.
    source.dropIndex();
    source.path.clear();
    source.header = {};
    source.kind = kKindNone;

    std::string fsName = toFileSystemPath(source.name);
    std::string archivePath;
    std::unique_ptr<platform::InputFile> archive;
    // An archive wins over a folder, and the base folder over the current directory. With the base
    // "/game/" and the file name "bgm" the order is /game/bgm.arc, bgm.arc in the current
    // directory, the folder /game/bgm, then the folder bgm in the current directory.
    if (!m_base.empty()) {
        archivePath = m_base + fsName + ".arc";
        archive = m_files.openRead(archivePath);
    }
    if (!archive) {
        archivePath = absolute(fsName + ".arc");
        archive = m_files.openRead(archivePath);
    }
    // An archive that opens decides the result: if it turns out damaged, no folder is tried. The
    // stored path is absolute because later lookups reopen the archive by it, possibly from
    // another current directory.
    if (archive)
        return loadArchive(source, *archive, m_files.resolve(archivePath).value_or(archivePath));

    // Gives the resolved path only for an existing folder. Trailing slashes are stripped since
    // loadFolder appends its own.
    auto directory = [&](const std::string& path) -> std::optional<std::string> {
        auto real = m_files.resolve(path);
        if (!real)
            return std::nullopt;
        auto info = m_files.stat(*real);
        if (!info || !info->isDirectory)
            return std::nullopt;
        while (real->size() > 1 && real->back() == '/')
            real->pop_back();
        return real;
    };
    std::optional<std::string> root;
    if (!m_base.empty())
        root = directory(m_base + fsName);
    if (!root)
        root = directory(absolute(fsName));
    if (!root)
        return kKindNone;
    return loadFolder(source, *root);
}

int DataLookup::loadArchive(DataSource& source, platform::InputFile& file, const std::string& path)
{
    // The stream serves just for reading the index. Lookups open a new one each time, so no handle
    // is kept in the source.
    base::ParseResult<ArchiveIndex> read = readArchiveIndex(file);
    if (!read) {
        m_reports.reportFatal(base::formatMessage(base::engineText("ファイル[%s]が破損しています。再インストールしてください"),
                               {std::string_view(source.name)}),
            -1);
        return kKindNone;
    }
    source.path = path;
    source.header = read->header;
    source.members = std::move(read->members);
    // V1 and V2 share a kind because both use 32-bit hashes and the parser has already turned V1
    // offsets into sizes; a lookup sees no other difference.
    source.kind = read->version == ArchiveVersion::V3 ? kKindArchive64 : kKindArchive32;
    return source.kind;
}

int DataLookup::loadFolder(DataSource& source, const std::string& root)
{
    source.kind = kKindFolder;
    source.path = root == "/" ? root : root + "/";
    const std::string duplicateFormat = base::engineText("ファイル[ %s ]が[ %s ]と[ %s ]に存在します");
    // Builds the index as chains. `firstEntry` gives the first entry for a hash, and
    // `nextSameHash` leads on in scan order. If entries 4 and 9 share a hash, the map holds 4,
    // entry 4 points to 9 and entry 9 ends the chain; a third at 12 is hung behind 9.
    bool completed = scanFolder(m_files, root, source.folders, [&](const ScannedFile& file) {
        uint64_t hash = base::nameHash64(file.key);
        uint32_t index = static_cast<uint32_t>(source.entries.size());
        // Records the index before the entry exists. That holds because the entry is pushed below,
        // or the scan is refused and the whole index is dropped.
        auto [first, inserted] = source.firstEntry.try_emplace(hash, index);
        if (!inserted) {
            // Walks to the end of the chain to find where to attach the new entry, asking about
            // each earlier duplicate on the way.
            uint32_t last = first->second;
            for (uint32_t e = first->second; e != kNoEntry; e = source.entries[e].nextSameHash) {
                last = e;
                // Duplicate .txt files are accepted without a question, but the walk must go on so
                // that `last` reaches the end of the chain.
                if (isTextFile(file.name))
                    continue;
                // Retry goes on and keeps the duplicate; lookups find the
                // one scanned first.
                const FolderEntry& earlier = source.entries[e];
                std::string text = base::formatMessage(duplicateFormat,
                    {std::string_view(engineNameOf(file.name)),
                        std::string_view(engineNameOf(source.folders[earlier.folder])),
                        std::string_view(engineNameOf(source.folders[file.folder]))});
                // Declining gives up the whole source, not just this file: the scan counts as
                // incomplete and the index is dropped below.
                if (!m_reports.askRetry(text))
                    return false;
            }
            source.entries[last].nextSameHash = index;
        }
        source.entries.push_back(FolderEntry{hash, std::string(file.name), file.folder, kNoEntry});
        // Runs once per indexed file, while AddDataSource holds m_lock.
        if (m_scanHook)
            m_scanHook();
        return true;
    }, [this](const ScanNotice& notice) { logScanNotice(notice); });
    // A folder without indexed files counts as no source, the same as a scan that was broken off.
    if (!completed || source.entries.empty()) {
        source.dropIndex();
        source.kind = kKindNone;
        return kKindNone;
    }
    return kKindFolder;
}

void DataLookup::logScanNotice(const ScanNotice& notice)
{
    std::string format;
    switch (notice.kind) {
    case ScanNotice::Kind::LinkedFolder:
        format = base::engineText("フォルダ[%s]は読み込み済みのフォルダ[%s]へのリンクなので読み込みません");
        break;
    case ScanNotice::Kind::TooDeep:
        format = base::engineText("フォルダ[%s]は階層が深すぎるので読み込みません");
        break;
    case ScanNotice::Kind::NotARegularFile:
        format = base::engineText("[%s]は通常のファイルではないので読み込みません");
        break;
    case ScanNotice::Kind::UnconvertibleName:
        format = base::engineText("ファイル名[%s]には変換できない文字があります");
        break;
    }
    // Both paths are passed for each kind, though only the linked-folder text has a place for the
    // second.
    std::string text = base::formatMessage(format,
        {std::string_view(engineNameOf(notice.path)), std::string_view(engineNameOf(notice.other))});
    // Remembers the finished texts, so loading the same folder again does not repeat its lines in
    // the log.
    if (m_loggedNotices.insert(text).second)
        m_reports.logLine(text);
}

void DataLookup::SetBaseFolder(std::string_view path)
{
    std::lock_guard guard(m_lock);
    if (path.empty()) {
        m_base.clear();
        return;
    }
    // A relative path is fixed against the current directory now. Sources already loaded keep
    // their paths; the change affects loose files and later loads.
    m_base = absolute(std::string(path));
    if (m_base.back() != '/')
        m_base += '/';
}

std::string DataLookup::baseFolder()
{
    std::lock_guard guard(m_lock);
    return m_base;
}

void DataLookup::setScanHook(std::function<void()> hook)
{
    std::lock_guard guard(m_lock);
    m_scanHook = std::move(hook);
}

// Expects m_lock to be held. Audio names go through the sources before the loose file in the base
// folder, other names the other way round. Within the sources the first hit in list order wins.
std::optional<DataLookup::Hit> DataLookup::find(std::string_view name, Walk walk)
{
    const bool audio = isAudioName(name);

    // Opens a loose or folder-source file and takes what the walk asks for.
    // Folder entries hold the names as listed; only a loose file's path may
    // differ in case from the real one.
    auto tryFile = [&](const std::string& path, bool exactCase) -> std::optional<Hit> {
        // The file is opened even when just a size, path or time is wanted, so one that exists but
        // cannot be opened does not count as found.
        auto file = m_files.openRead(path);
        if (!file)
            return std::nullopt;
        Hit hit;
        switch (walk) {
        case Walk::Probe:
            // A stream whose length cannot be found is still a hit, with the length 0.
            hit.value = lengthOf(*file).value_or(0);
            hit.file = std::move(file);
            break;
        case Walk::Size: {
            auto length = lengthOf(*file);
            hit.value = length.value_or(0);
            break;
        }
        case Walk::Path:
            hit.path = exactCase ? path : m_files.resolve(path).value_or(path);
            break;
        case Walk::Time: {
            file.reset();
            auto info = m_files.stat(path);
            // A failed stat gives 0 and still ends the search, because the file itself was found.
            hit.value = info ? info->writeTime : 0;
            break;
        }
        }
        return hit;
    };
    auto tryDirect = [&]() -> std::optional<Hit> {
        // Without a base folder no loose files are found; the current directory is not searched in
        // its place.
        if (m_base.empty())
            return std::nullopt;
        return tryFile(m_base + toFileSystemPath(name), false);
    };

    if (!audio)
        if (auto hit = tryDirect())
            return hit;
    // Names with a folder part are loose files only, except for the size
    // and the time, which look for the file-name part in the sources too.
    bool sources = !((walk == Walk::Probe || walk == Walk::Path) && hasFolderPart(name));
    if (sources) {
        NameKey key(name);
        for (const auto& source : m_sources) {
            if (!source->hasIndex())
                continue;
            if (source->kind == kKindFolder) {
                // For sizes of names that are not audio, folder sources registered as stream
                // sources are passed over. Probe, path and time lookups still use them.
                if (walk == Walk::Size && source->streamSource && !audio)
                    continue;
                auto first = source->firstEntry.find(key.hash64());
                if (first == source->firstEntry.end())
                    continue;
                // Later duplicates are a fallback: if the first file can no longer be opened,
                // perhaps because it was removed after the scan, the next one with the same hash
                // is tried.
                for (uint32_t e = first->second; e != kNoEntry; e = source->entries[e].nextSameHash) {
                    const FolderEntry& entry = source->entries[e];
                    if (auto hit = tryFile(source->folders[entry.folder] + "/" + entry.fileName, true))
                        return hit;
                }
                continue;
            }
            // Archive entries carry no time, so the search moves on to folder sources further down
            // the list.
            if (walk == Walk::Time)
                continue;
            // The hash must be of the kind the index was built with, or nothing would match.
            uint64_t hash = source->kind == kKindArchive64 ? key.hash64() : key.hash32();
            const ArchiveMember* member = findArchiveMember(source->members, hash);
            if (!member)
                continue;
            Hit hit;
            switch (walk) {
            case Walk::Probe:
                // Each caller gets its own stream and position. It starts at the member but covers
                // the whole archive, so reading more than `size` bytes runs on into whatever
                // follows.
                hit.file = m_files.openRead(source->path);
                // Inside the switch, continue applies to the source loop: an archive that cannot
                // be reopened is passed over and the next source is tried.
                if (!hit.file || !hit.file->seek(member->offset, platform::SeekOrigin::Begin))
                    continue;
                hit.value = member->size;
                break;
            case Walk::Size:
                hit.value = member->size;
                break;
            case Walk::Path:
                // For a member this is the path of the archive, not of a file of its own.
                hit.path = source->path;
                break;
            case Walk::Time:
                break;
            }
            return hit;
        }
    }
    if (audio)
        if (auto hit = tryDirect())
            return hit;
    return std::nullopt;
}

std::unique_ptr<platform::InputFile> DataLookup::Ffprobe(std::string_view name, std::string_view mode)
{
    // Text and binary reading are the same here: callers accept "\r\n".
    std::lock_guard guard(m_lock);
    auto hit = find(name, Walk::Probe);
    return hit ? std::move(hit->file) : nullptr;
}

std::optional<base::GameFiles::Opened> DataLookup::probeWithSize(std::string_view name)
{
    std::lock_guard guard(m_lock);
    auto hit = find(name, Walk::Probe);
    if (!hit)
        return std::nullopt;
    // Size and stream come from the same lookup under one lock. For an archive member the size is
    // the only sign of where its data ends.
    return Opened {std::move(hit->file), hit->value};
}

std::unique_ptr<platform::InputFile> DataLookup::Ffopen(std::string_view name, std::string_view mode)
{
    const std::string format = base::engineText("Ffopen : ファイル[%s]の読み込みで失敗しました");
    while (true) {
        // Ffprobe takes and frees the lock on each round, so a source added while the question was
        // open is seen on the next try.
        if (auto file = Ffprobe(name, mode))
            return file;
        // The box waits for the user outside the lock, so the sound thread
        // keeps finding its files meanwhile.
        if (!m_reports.askRetry(base::formatMessage(format, {name})))
            return nullptr;
    }
}

uint64_t DataLookup::Ffsize(std::string_view name)
{
    std::lock_guard guard(m_lock);
    auto hit = find(name, Walk::Size);
    // 0 stands both for an empty file and for one that was not found; Ffexists can tell a missing
    // name apart.
    return hit ? hit->value : 0;
}

std::optional<std::string> DataLookup::Ffpath(std::string_view name)
{
    std::lock_guard guard(m_lock);
    auto hit = find(name, Walk::Path);
    if (!hit)
        return std::nullopt;
    return std::move(hit->path);
}

// Follows the path rules, so a name with a folder part is looked for as a loose file only. Ffsize
// can thus give a size for a name this reports as missing.
bool DataLookup::Ffexists(std::string_view name) { return Ffpath(name).has_value(); }

uint64_t DataLookup::Fftime(std::string_view name)
{
    std::lock_guard guard(m_lock);
    auto hit = find(name, Walk::Time);
    // 0 also results when the name is found in archives alone.
    return hit ? hit->value : 0;
}

std::vector<DataLookup::SourceInfo> DataLookup::sources()
{
    std::lock_guard guard(m_lock);
    // Names and paths are copied into the list, so the caller can use it after the lock is freed.
    // Released sources are listed too, and a folder's count includes duplicates.
    std::vector<SourceInfo> out;
    for (const auto& source : m_sources)
        out.push_back({source->name, source->path, source->kind, source->streamSource,
            source->kind == kKindFolder ? source->entries.size() : source->members.size()});
    return out;
}

} // namespace quoril::data
