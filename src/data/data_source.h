// One registered data source (an archive or an indexed folder) and the
// entries of a folder's index.
#pragma once

#include "data/archive_format.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quoril::data {

// Source kinds as AddDataSource reports them.
inline constexpr int kKindFolder = 0;
inline constexpr int kKindArchive32 = 1; // V1 or V2: CRC-32 hashes
inline constexpr int kKindArchive64 = 2; // V3: NameHash64 hashes
inline constexpr int kKindNone = -1;     // nothing usable was found

inline constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// One file of a folder source.
struct FolderEntry {
    uint64_t hash = 0;        // NameHash64 of the file's key
    std::string fileName;     // exactly as the listing returned it (UTF-8)
    uint32_t folder = 0;      // index into DataSource::folders
    uint32_t nextSameHash = kNoEntry; // next entry in scan order with this hash
};

struct DataSource {
    // The registered name (CP932) without extension, e.g. "data3".
    std::string name;
    // What was actually opened: the archive's absolute path, or the folder's
    // absolute path with a trailing '/'. UTF-8.
    std::string path;
    // The archive header as read (zeros for folders).
    std::array<uint8_t, kArchiveHeaderSize> header{};
    // Archive index sorted by hash (V1/V2 hashes in the low word).
    std::vector<ArchiveMember> members;
    // Folder index in scan order, the folders' absolute paths (each text
    // shared by the entries of that folder), and the first entry per hash,
    // so a lookup visits only entries whose hash is equal.
    std::vector<FolderEntry> entries;
    std::vector<std::string> folders;
    std::unordered_map<uint64_t, uint32_t> firstEntry;
    // Registered as a stream or voice source: Ffsize skips its files unless
    // they are sound files.
    bool streamSource = false;
    int kind = kKindNone;

    bool hasIndex() const { return kind == kKindFolder ? !entries.empty() : !members.empty(); }

    void dropIndex()
    {
        members = {};
        entries = {};
        folders = {};
        firstEntry = {};
    }
};

} // namespace quoril::data
