// Building archives: from members in memory, or from a folder packed with
// the keys a folder source would give its files.
#pragma once

#include "data/archive_format.h"
#include "data/folder_scan.h"
#include "platform/file_system.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quoril::data {

// One member to pack: its lookup key (CP932, as NameKey gives it) and bytes.
struct ArchiveInput {
    std::string key;
    std::vector<uint8_t> data;
};

struct ArchiveBuild {
    std::vector<uint8_t> bytes; // the whole archive; empty on failure
    std::string error;
};

// Lays out header, index sorted by hash and the data in index order, so the
// file ends where the data ends. Fails for no members, two members with the
// same key or hash, or data past the 4 GiB the offsets can address.
ArchiveBuild buildArchive(ArchiveVersion version, std::span<const ArchiveInput> members);

// A file of a folder with the key the lookup finds it under.
struct FolderMember {
    std::string key;  // CP932, lower-cased
    std::string path; // absolute UTF-8 path
};

// Every file a folder source at `folder` would index, in scan order, or the
// error (not a folder, or two files with the same key).
struct FolderMembers {
    std::vector<FolderMember> members;
    std::string error;
    // What the scan left out or could not name exactly, one line each
    // (UTF-8), for the packer to print.
    std::vector<std::string> notices;
};
FolderMembers collectFolderMembers(platform::FileSystem& files, const std::string& folder);

// Packs every file under `folder` into `archivePath` (written through a
// temporary file). Returns "" or the error; what the scan skipped goes to
// `notices` when given.
std::string packFolder(platform::FileSystem& files, const std::string& folder, const std::string& archivePath,
    ArchiveVersion version, std::vector<std::string>* notices = nullptr);

// One line saying what the scan skipped and why (UTF-8).
std::string describeScanNotice(const ScanNotice& notice);

} // namespace quoril::data
