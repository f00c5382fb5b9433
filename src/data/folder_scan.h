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

// Deeper folders are not scanned: a symbolic link that points at one of its
// own parents would otherwise make the scan endless.
inline constexpr int kMaxScanDepth = 64;

// Scans `root` (an absolute UTF-8 path without a trailing '/') and its
// subfolders in listing order, a subfolder at the place it is listed.
// Hidden entries are skipped; so are folders whose name ends in "." or,
// ignoring case, is "debuginfo" or "mdb" or contains "backup", and files
// whose last extension is one of the excluded program, log and database
// kinds. Each folder that is visited is appended to `folders` (absolute, no
// trailing '/'); `onFile` is called for every indexed file and returns
// false to stop the scan. Returns false when it was stopped.
bool scanFolder(platform::FileSystem& files, const std::string& root, std::vector<std::string>& folders,
    const std::function<bool(const ScannedFile&)>& onFile);

// The key prefix of files in the folder at `absolutePath` (UTF-8): every
// "[...]" text in order, brackets dropped, not yet lower-cased.
std::string bracketKeyPrefix(std::string_view absolutePath);

// True when a folder of this name is left out of the scan.
bool isExcludedFolder(std::string_view name);
// True when a file of this name is left out of the scan.
bool isExcludedFile(std::string_view name);

} // namespace quoril::data
