// The recursive scan that indexes a folder source: which entries count and
// the key each file is found under. The lookup and the archive packer share
// it, so a packed folder answers the same names as the folder itself.
#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::data {

// One file the scan indexes.
struct ScannedFile {
    uint32_t folder = 0;   // index into the scan's folder list
    std::string_view name; // the file name as the listing gave it (UTF-8)
    // The lookup key: the texts between "[" and "]" in the folder's absolute
    // path, then the file name, in CP932 with ASCII letters lower-cased.
    std::string_view key;
};

// Deeper folders are not scanned (each folder is entered once, so links
// cannot make a scan endless; the limit bounds the paths).
inline constexpr int kMaxScanDepth = 64;

// What the scan left out that a game's author should hear of.
struct ScanNotice {
    enum class Kind {
        LinkedFolder,  // `path` leads to the folder `other`, scanned already
        TooDeep,       // the folder `path` lies deeper than kMaxScanDepth
        NotARegularFile, // `path` is a FIFO, a device, a socket or a broken link
        UnconvertibleName, // `path`'s name does not convert to CP932 exactly
    };
    Kind kind;
    std::string path;  // absolute UTF-8
    std::string other; // LinkedFolder only
};
using ScanNotices = std::function<void(const ScanNotice&)>;

// Scans `root` (an absolute UTF-8 path without a trailing '/') and its
// subfolders in listing order, a subfolder at the place it is listed. A
// folder is entered once: a link to a folder entered already (by device and
// inode) is skipped. Entries that are neither files nor folders, and
// folders past kMaxScanDepth, are skipped; each skip, and each name that
// does not convert to CP932 exactly (it is indexed as converted, invalid
// bytes kept), goes to `notices` when given.
// Hidden entries are skipped; so are folders whose name ends in "." or,
// ignoring case, is "debuginfo" or "mdb" or contains "backup", and files
// whose last extension is one of the excluded program, log and database
// kinds. Each folder that is visited is appended to `folders` (absolute, no
// trailing '/'); `onFile` is called for every indexed file and returns
// false to stop the scan. Returns false when it was stopped.
bool scanFolder(platform::FileSystem& files, const std::string& root, std::vector<std::string>& folders,
    const std::function<bool(const ScannedFile&)>& onFile, const ScanNotices& notices = nullptr);

// The key prefix of files in the folder at `absolutePath` (UTF-8): every
// "[...]" text in order, brackets dropped, not yet lower-cased.
std::string bracketKeyPrefix(std::string_view absolutePath);

// True when a folder of this name is left out of the scan.
bool isExcludedFolder(std::string_view name);
// True when a file of this name is left out of the scan.
bool isExcludedFile(std::string_view name);

} // namespace quoril::data
