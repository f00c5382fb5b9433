// POSIX files with case-insensitive resolution and atomic whole-file writes.
#include "platform/posix/posix_file_system.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <csignal>
#include <string>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quoril::platform {

namespace {

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeEpochOffset = 116444736000000000ull;

class StdioInput final : public InputFile {
public:
    explicit StdioInput(FILE* f) : m_file(f) {}
    ~StdioInput() override { std::fclose(m_file); }
    size_t read(std::span<uint8_t> out) override { return std::fread(out.data(), 1, out.size(), m_file); }
    bool seek(int64_t offset, SeekOrigin origin) override
    {
        int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
        return fseeko(m_file, static_cast<off_t>(offset), whence) == 0;
    }
    int64_t tell() override { return ftello(m_file); }
    bool atEnd() override { return std::feof(m_file) != 0; }

private:
    FILE* m_file;
};

class StdioOutput final : public OutputFile {
public:
    explicit StdioOutput(FILE* f) : m_file(f) {}
    ~StdioOutput() override { close(); }
    bool write(std::span<const uint8_t> bytes) override
    {
        if (!m_file)
            return false;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
            m_ok = false;
        return m_ok;
    }
    bool close() override
    {
        if (!m_file)
            return m_ok;
        if (std::fclose(m_file) != 0)
            m_ok = false;
        m_file = nullptr;
        return m_ok;
    }

private:
    FILE* m_file;
    bool m_ok = true;
};

bool isDirectoryPath(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a regular file for reading, its size in `size`; -1 for anything
// else. Opening without blocking and checking what was opened keeps a FIFO
// or a device in a game folder from stopping the program in the open
// itself; for a regular file the flag changes nothing, so it stays.
int openRegular(const std::string& path, off_t& size)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

} // namespace

PosixFileSystem::PosixFileSystem(std::string currentDirectory) : m_current(std::move(currentDirectory))
{
    if (m_current.empty()) {
        char buffer[4096];
        m_current = getcwd(buffer, sizeof buffer) ? buffer : ".";
    } else if (m_current[0] != '/') {
        char buffer[4096];
        std::string cwd = getcwd(buffer, sizeof buffer) ? buffer : ".";
        m_current = cwd + "/" + m_current;
    }
    while (m_current.size() > 1 && m_current.back() == '/')
        m_current.pop_back();
}

std::string PosixFileSystem::absolute(const std::string& path) const
{
    if (!path.empty() && path[0] == '/')
        return path;
    return m_current + "/" + path;
}

std::optional<std::string> PosixFileSystem::resolve(const std::string& path)
{
    std::string full = absolute(path);
    struct stat st;
    if (::stat(full.c_str(), &st) == 0)
        return full;
    // Walk the components and match each one ignoring ASCII case. When the
    // folder exists as given (the common case: only the file's name has
    // another case), its components are taken without a look each.
    size_t lastSlash = full.find_last_of('/');
    bool folderExists = lastSlash != std::string::npos && lastSlash > 0 &&
        ::stat(full.substr(0, lastSlash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::string resolved = "";
    size_t i = 1;
    while (i <= full.size()) {
        size_t next = full.find('/', i);
        if (next == std::string::npos)
            next = full.size();
        std::string part = full.substr(i, next - i);
        i = next + 1;
        if (part.empty() || part == ".")
            continue;
        std::string candidate = resolved + "/" + part;
        if (part == ".." || (folderExists && next <= lastSlash) || ::lstat(candidate.c_str(), &st) == 0) {
            resolved = candidate;
            continue;
        }
        DIR* dir = opendir(resolved.empty() ? "/" : resolved.c_str());
        if (!dir)
            return std::nullopt;
        bool found = false;
        while (dirent* e = readdir(dir)) {
            if (strcasecmp(e->d_name, part.c_str()) == 0) {
                resolved += "/";
                resolved += e->d_name;
                found = true;
                break;
            }
        }
        closedir(dir);
        if (!found)
            return std::nullopt;
    }
    return resolved.empty() ? "/" : resolved;
}

std::unique_ptr<InputFile> PosixFileSystem::openRead(const std::string& path)
{
    auto real = resolve(path);
    if (!real)
        return nullptr;
    off_t size = 0;
    int fd = openRegular(*real, size);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<StdioInput>(f);
}

std::optional<FileInfo> PosixFileSystem::stat(const std::string& path)
{
    auto real = resolve(path);
    if (!real)
        return std::nullopt;
    struct stat st;
    if (::stat(real->c_str(), &st) != 0)
        return std::nullopt;
    FileInfo info;
    info.isDirectory = S_ISDIR(st.st_mode);
    size_t slash = real->find_last_of('/');
    info.hidden = slash != std::string::npos && slash + 1 < real->size() && (*real)[slash + 1] == '.';
    info.size = static_cast<uint64_t>(st.st_size);
    info.writeTime = kFileTimeEpochOffset + static_cast<uint64_t>(st.st_mtim.tv_sec) * 10000000ull +
        static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    return info;
}

std::optional<std::vector<DirectoryEntry>> PosixFileSystem::listDirectory(const std::string& path)
{
    auto real = resolve(path);
    if (!real)
        return std::nullopt;
    DIR* dir = opendir(real->c_str());
    if (!dir)
        return std::nullopt;
    std::vector<DirectoryEntry> out;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        DirectoryEntry entry;
        entry.name = name;
        entry.hidden = name[0] == '.';
        if (e->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // What a link leads to decides; a link to nothing is no file.
            struct stat st;
            if (::stat((*real + "/" + name).c_str(), &st) != 0)
                entry.isOther = true;
            else if (S_ISDIR(st.st_mode))
                entry.isDirectory = true;
            else if (!S_ISREG(st.st_mode))
                entry.isOther = true;
        } else if (e->d_type != DT_REG) {
            entry.isOther = true;
        }
        out.push_back(std::move(entry));
    }
    closedir(dir);
    return out;
}

std::unique_ptr<OutputFile> PosixFileSystem::openWrite(const std::string& path, WriteMode mode)
{
    std::string full = absolute(path);
    FILE* f = std::fopen(full.c_str(), mode == WriteMode::Append ? "ab" : "wb");
    if (!f)
        return nullptr;
    return std::make_unique<StdioOutput>(f);
}

bool PosixFileSystem::writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, bool flush)
{
    std::string full = absolute(path);
    std::string folder = parentOf(full);
    removeStaleTemporaries(folder);
    // Created exclusively and never through a link: a file or link planted
    // at the name makes the open fail instead of being written through. The
    // random part keeps the name from being known beforehand.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = temporaryName(full, static_cast<long>(::getpid()), m_random());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Flushed, the data reaches the disk before the rename, or a crash of
    // the machine could leave the new name on an empty file; the folder
    // after it, so the rename itself is kept.
    if (ok && flush && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok || ::rename(temp.c_str(), full.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!flush)
        return true;
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::string PosixFileSystem::temporaryName(const std::string& target, long pid, uint32_t random)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld-%08x", pid, static_cast<unsigned>(random));
    return target + suffix;
}

std::optional<long> PosixFileSystem::temporaryOwner(std::string_view name)
{
    // NAME.tmpPID, the older form, or NAME.tmpPID-XXXXXXXX.
    size_t at = name.rfind(".tmp");
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    std::string_view rest = name.substr(at + 4);
    size_t digits = 0;
    while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    std::string_view tail = rest.substr(digits);
    if (!tail.empty()) {
        if (tail.size() != 9 || tail[0] != '-')
            return std::nullopt;
        for (char c : tail.substr(1))
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return std::nullopt;
    }
    return std::stol(std::string(rest.substr(0, digits)));
}

void PosixFileSystem::removeStaleTemporaries(const std::string& folder)
{
    // Left by a program that was killed between creating its temporary file
    // and the rename; a temporary file of a process that still runs may be
    // in use and stays.
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const long self = static_cast<long>(::getpid());
    while (dirent* e = readdir(dir)) {
        std::optional<long> owner = temporaryOwner(e->d_name);
        if (!owner || *owner == self || *owner <= 0)
            continue;
        if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH)
            continue;
        std::string stale = folder + "/" + e->d_name;
        struct stat st;
        if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(stale.c_str());
    }
    closedir(dir);
}

bool PosixFileSystem::removeFile(const std::string& path)
{
    auto real = resolve(path);
    return real && ::unlink(real->c_str()) == 0;
}

bool PosixFileSystem::removeEmptyDirectory(const std::string& path)
{
    auto real = resolve(path);
    return real && ::rmdir(real->c_str()) == 0;
}

bool PosixFileSystem::createDirectories(const std::string& path)
{
    std::string full = absolute(path);
    for (size_t i = 1; i <= full.size(); ++i) {
        if (i == full.size() || full[i] == '/') {
            std::string part = full.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return isDirectoryPath(full);
}

bool PosixFileSystem::copyFile(const std::string& from, const std::string& to)
{
    auto bytes = readWholeFile(*this, from);
    return bytes && writeFileAtomic(to, *bytes, false);
}

} // namespace quoril::platform

namespace quoril::platform {

bool PosixFileSystem::setWriteTime(const std::string& path, uint64_t writeTime)
{
    constexpr uint64_t kEpochOffset = 116444736000000000ull; // 1601 to 1970 in 100-ns units
    if (writeTime < kEpochOffset)
        return false;
    uint64_t since = writeTime - kEpochOffset;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(since / 10000000ull);
    times[1].tv_nsec = static_cast<long>(since % 10000000ull * 100);
    return ::utimensat(AT_FDCWD, absolute(path).c_str(), times, 0) == 0;
}

bool PosixFileSystem::canWriteInto(const std::string& folder)
{
    return ::access(absolute(folder).c_str(), W_OK | X_OK) == 0;
}

bool PosixFileSystem::readInto(const std::string& path, std::vector<uint8_t>& out)
{
    // The path as given first; only a name not found is looked for again
    // whatever its case.
    off_t size = 0;
    int fd = openRegular(absolute(path), size);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        auto real = resolve(path);
        if (!real || (fd = openRegular(*real, size)) < 0)
            return false;
    }
    // Straight into `out`, sized once by the file's length and one byte
    // over, so the first read already meets the end; the bytes `out`
    // already holds are written over, not cleared first. A file that grows
    // meanwhile is still read whole.
    out.resize(static_cast<size_t>(size > 0 ? size : 0) + 1);
    size_t got = 0;
    bool ok = true;
    for (;;) {
        if (got == out.size())
            out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return ok;
}

} // namespace quoril::platform
