// Hard-disk copies of archives for games that run from a removable disc:
// the cache description file and the refresh of one archive's copy.
#pragma once

#include "base/reports.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <string>
#include <string_view>
#include <vector>

namespace quoril::data {

// The counted lines of the cache description "fastread.inf" (or, when that
// is missing, "fastread.txt") in the current directory: text from ";" or
// "//" on removed, leading and trailing characters up to the space removed,
// lines left empty not counted. CP932 as in the file; empty when neither
// file opens. The first line is the cache folder.
std::vector<std::string> readCacheDescription(platform::FileSystem& files);

// The cache folder the description names as a UTF-8 path, or "" when there
// is none.
std::string cacheFolderFromDescription(platform::FileSystem& files);

class ArchiveCache {
public:
    // All three are borrowed and must outlive the cache.
    ArchiveCache(platform::FileSystem& files, base::Reports& reports, platform::Clock& clock);

    // `folder` is a UTF-8 path (relative: against the current directory);
    // empty switches the cache off. With `discard` every refresh first
    // deletes the cached copy, so all copies are made anew.
    void setFolder(std::string_view folder, bool discard);
    const std::string& folder() const { return m_folder; }

    // Brings the copy of `name`.arc in the cache folder up to date with the
    // master in the current directory, with a notice when it copies. When
    // the master cannot be opened but a copy exists, it tries again for
    // about 100 ms, then deletes the copy with a notice. Does nothing while
    // the cache is off. Copies are written through a temporary file.
    void refresh(std::string_view name);

private:
    std::string absolute(const std::string& path);

    platform::FileSystem& m_files;
    base::Reports& m_reports;
    platform::Clock& m_clock;
    std::string m_folder;
    bool m_discard = false;
};

} // namespace quoril::data
