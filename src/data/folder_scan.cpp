// Folder-source scanning rules and key building.
#include "data/folder_scan.h"

#include "base/cp932.h"
#include "base/sjis_text.h"
#include "data/name_key.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace quoril::data {

namespace {

// Programs, links, logs and tool databases that sit beside game data.
constexpr std::array<std::string_view, 11> kExcludedExtensions = {
    ".lnk", ".exe", ".com", ".dll", ".log", ".sue", ".vix", ".mdb", ".qrh", ".db", ".bat"};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// File-system names are UTF-8, where '.' never occurs inside a character.
std::string_view lastExtension(std::string_view name)
{
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool equalsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The CP932 forms of the non-ASCII names of a listing ("" for ASCII names,
// which read the same), and whether each converted exactly. One conversion
// serves the whole folder: the names are joined with '/', which no file
// name holds and which stays '/' in CP932 (it is never a trail byte
// either), and split again; a damaged name, which the joined conversion
// cannot point at, sends every name through on its own.
std::vector<std::string> engineNamesOf(const std::vector<platform::DirectoryEntry>& listing, std::vector<bool>& inexact)
{
    std::vector<std::string> out(listing.size());
    inexact.assign(listing.size(), false);
    std::string joined;
    std::vector<size_t> which;
    for (size_t i = 0; i < listing.size(); ++i) {
        if (isAscii(listing[i].name))
            continue;
        if (!which.empty())
            joined += '/';
        joined += listing[i].name;
        which.push_back(i);
    }
    if (which.empty())
        return out;
    bool exact = true;
    std::string converted = base::utf8ToCp932(joined, exact);
    if (!exact || static_cast<size_t>(std::count(converted.begin(), converted.end(), '/')) != which.size() - 1) {
        for (size_t i : which) {
            bool one = true;
            out[i] = base::utf8ToCp932(listing[i].name, one);
            inexact[i] = !one;
        }
        return out;
    }
    size_t start = 0;
    for (size_t k = 0; k < which.size(); ++k) {
        size_t end = k + 1 < which.size() ? converted.find('/', start) : converted.size();
        out[which[k]] = converted.substr(start, end - start);
        start = end + 1;
    }
    return out;
}

// ASCII letters to lower case, double-byte characters untouched (a trail
// byte may look like a capital letter); the key buffer is reused per file.
void lowerInPlace(std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        size_t n = base::charLength(text, i);
        if (n == 1)
            text[i] = lowerAscii(text[i]);
        i += n;
    }
}

class Scanner {
public:
    Scanner(platform::FileSystem& files, std::vector<std::string>& folders,
        const std::function<bool(const ScannedFile&)>& onFile, const ScanNotices& notices)
        : m_files(files), m_folders(folders), m_onFile(onFile), m_notices(notices)
    {
    }

    bool scanRoot(const std::string& root)
    {
        enter(root);
        return scan(root, 0);
    }

private:
    // Remembers the folder at `path` as entered. Returns the path it was
    // entered by before, or nullptr the first time (and when the file
    // system cannot tell which folder it is).
    const std::string* enter(const std::string& path)
    {
        auto info = m_files.stat(path);
        if (!info || (info->device == 0 && info->inode == 0))
            return nullptr;
        auto [it, inserted] = m_entered.try_emplace({info->device, info->inode}, path);
        return inserted ? nullptr : &it->second;
    }

    void notice(ScanNotice::Kind kind, std::string path, std::string other = {})
    {
        if (m_notices)
            m_notices(ScanNotice {kind, std::move(path), std::move(other)});
    }

    bool scan(const std::string& path, int depth)
    {
        auto listing = m_files.listDirectory(path);
        if (!listing)
            return true;
        uint32_t folder = static_cast<uint32_t>(m_folders.size());
        m_folders.push_back(path);
        // Keys are CP932; the prefix is converted once per folder, and the
        // names that need converting all at once.
        std::string prefix = engineNameOf(bracketKeyPrefix(path));
        std::vector<bool> inexact;
        std::vector<std::string> engineNames = engineNamesOf(*listing, inexact);
        for (size_t i = 0; i < listing->size(); ++i) {
            const auto& entry = (*listing)[i];
            if (entry.hidden)
                continue;
            std::string child = path + "/" + entry.name;
            if (entry.isDirectory) {
                if (isExcludedFolder(entry.name))
                    continue;
                if (depth + 1 >= kMaxScanDepth) {
                    notice(ScanNotice::Kind::TooDeep, child);
                    continue;
                }
                if (const std::string* before = enter(child)) {
                    notice(ScanNotice::Kind::LinkedFolder, child, *before);
                    continue;
                }
                if (!scan(child, depth + 1))
                    return false;
                continue;
            }
            if (isExcludedFile(entry.name))
                continue;
            if (entry.isOther) {
                notice(ScanNotice::Kind::NotARegularFile, child);
                continue;
            }
            if (inexact[i])
                notice(ScanNotice::Kind::UnconvertibleName, child);
            m_key = prefix;
            m_key += engineNames[i].empty() ? entry.name : engineNames[i];
            lowerInPlace(m_key);
            if (!m_onFile(ScannedFile{folder, entry.name, m_key}))
                return false;
        }
        return true;
    }

    platform::FileSystem& m_files;
    std::vector<std::string>& m_folders;
    const std::function<bool(const ScannedFile&)>& m_onFile;
    const ScanNotices& m_notices;
    std::map<std::pair<uint64_t, uint64_t>, std::string> m_entered; // (device, inode) -> path
    std::string m_key;
};

} // namespace

std::string bracketKeyPrefix(std::string_view absolutePath)
{
    // In UTF-8 '[' and ']' are never part of a longer character, so a byte
    // scan finds the same brackets a character-wise scan of CP932 would.
    std::string out;
    size_t i = 0;
    while (true) {
        size_t open = absolutePath.find('[', i);
        if (open == std::string_view::npos)
            break;
        size_t close = absolutePath.find(']', open + 1);
        if (close == std::string_view::npos)
            break;
        out.append(absolutePath.substr(open + 1, close - open - 1));
        i = close + 1;
    }
    return out;
}

bool isExcludedFolder(std::string_view name)
{
    if (name.empty() || name.back() == '.')
        return true;
    std::string lower(name);
    for (char& c : lower)
        c = lowerAscii(c);
    return lower == "debuginfo" || lower == "mdb" || lower.find("backup") != std::string::npos;
}

bool isExcludedFile(std::string_view name)
{
    std::string_view ext = lastExtension(name);
    if (ext.empty())
        return false;
    for (std::string_view excluded : kExcludedExtensions)
        if (equalsAsciiNoCase(ext, excluded))
            return true;
    return false;
}

bool scanFolder(platform::FileSystem& files, const std::string& root, std::vector<std::string>& folders,
    const std::function<bool(const ScannedFile&)>& onFile, const ScanNotices& notices)
{
    Scanner scanner(files, folders, onFile, notices);
    return scanner.scanRoot(root);
}

} // namespace quoril::data
