// Archive cache: description file and copy refresh.
#include "data/archive_cache.h"

#include "base/cp932.h"
#include "base/message_format.h"
#include "base/sjis_text.h"
#include "data/folder_files.h"

namespace quoril::data {

namespace {

// Copies newer than the master by this much (100-ns units, 0.25 ms) count as
// current: file systems store times with different precision.
constexpr uint64_t kTimeSlack = 2500;
// Tries after the first when the master is missing but a copy exists (the
// disc may still be spinning up), 5 ms apart.
constexpr int kMasterRetries = 20;
constexpr int kMasterRetryMs = 5;

std::string trimmedLine(std::string_view line)
{
    // Comments start at ";" or "//", on character boundaries.
    for (size_t i = 0; i < line.size(); i += base::charLength(line, i)) {
        if (line[i] == ';' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            line = line.substr(0, i);
            break;
        }
    }
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32)
        line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32)
        line.remove_suffix(1);
    return std::string(line);
}

} // namespace

std::vector<std::string> readCacheDescription(platform::FileSystem& files)
{
    std::string folder = files.currentDirectory();
    auto bytes = platform::readWholeFile(files, folder + "/fastread.inf");
    if (!bytes)
        bytes = platform::readWholeFile(files, folder + "/fastread.txt");
    std::vector<std::string> lines;
    if (!bytes)
        return lines;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string line = trimmedLine(text.substr(0, end));
        if (!line.empty())
            lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string cacheFolderFromDescription(platform::FileSystem& files)
{
    auto lines = readCacheDescription(files);
    return lines.empty() ? std::string() : toFileSystemPath(lines.front());
}

ArchiveCache::ArchiveCache(platform::FileSystem& files, base::Reports& reports, platform::Clock& clock)
    : m_files(files), m_reports(reports), m_clock(clock)
{
}

std::string ArchiveCache::absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return m_files.currentDirectory() + "/" + path;
}

void ArchiveCache::setFolder(std::string_view folder, bool discard)
{
    m_folder = folder.empty() ? std::string() : absolute(std::string(folder));
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    m_discard = discard;
}

void ArchiveCache::refresh(std::string_view name)
{
    if (m_folder.empty())
        return;
    std::string fileName = toFileSystemPath(name) + ".arc";
    std::string master = absolute(fileName);
    std::string copy = m_folder + "/" + fileName;
    auto notice = [&](std::string_view utf8) {
        m_reports.reportNotice(base::formatMessage(base::engineText(utf8), {name}));
    };

    if (m_discard)
        m_files.removeFile(copy);

    auto masterFile = m_files.openRead(master);
    if (!masterFile) {
        if (!m_files.openRead(copy))
            return;
        for (int attempt = 0; attempt < kMasterRetries && !masterFile; ++attempt) {
            m_clock.sleepMs(kMasterRetryMs);
            masterFile = m_files.openRead(master);
        }
        if (!masterFile) {
            notice("[%s]のオリジナルファイルが開けません。キャッシュを消去します");
            m_files.removeFile(copy);
            return;
        }
    }
    masterFile.reset();

    auto masterInfo = m_files.stat(master);
    uint64_t masterTime = masterInfo ? masterInfo->writeTime : 0;
    if (!m_files.openRead(copy)) {
        notice("[%s]が新規に作成されました。キャッシュします");
    } else {
        auto copyInfo = m_files.stat(copy);
        uint64_t copyTime = copyInfo ? copyInfo->writeTime : 0;
        if (masterTime <= copyTime + kTimeSlack)
            return;
        notice("[%s]が更新されました。キャッシュします");
    }
    // The cache folder is made at the first copy (a fresh install has
    // none yet). A failed copy is not reported: the lookup then falls back
    // to the master.
    m_files.createDirectories(m_folder);
    m_files.copyFile(master, copy);
}

} // namespace quoril::data
