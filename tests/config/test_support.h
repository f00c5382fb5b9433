// Temporary folders, a test environment and a file system that can be made to fail, for the config tests.
#pragma once

#include "platform/environment.h"
#include "platform/posix/posix_file_system.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::config::test {

// A fresh folder under the system's temp folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Per-user folders inside a test's temp folder.
class TestEnvironment final : public platform::Environment {
public:
    explicit TestEnvironment(std::string root) : m_root(std::move(root)) {}
    std::string userConfigDirectory() override { return m_root + "/config"; }
    std::string userDataDirectory() override { return m_root + "/data"; }
    std::string documentsDirectory() override { return m_root + "/documents"; }
    std::string desktopDirectory() override { return ""; }
    std::string runtimeDirectory() override { return m_root + "/run"; }
    std::string localeName() override { return "ja_JP"; }
    unsigned randomSeed() override { return 1; }

private:
    std::string m_root;
};

// The real POSIX file system, except that atomic writes can be made to fail
// as a full disk would, and that it remembers the flush flag of each write.
class FlakyFileSystem final : public platform::FileSystem {
public:
    std::string currentDirectory() override { return m_real.currentDirectory(); }
    std::optional<std::string> resolve(const std::string& p) override { return m_real.resolve(p); }
    std::unique_ptr<platform::InputFile> openRead(const std::string& p) override { return m_real.openRead(p); }
    std::optional<platform::FileInfo> stat(const std::string& p) override { return m_real.stat(p); }
    std::optional<std::vector<platform::DirectoryEntry>> listDirectory(const std::string& p) override
    {
        return m_real.listDirectory(p);
    }
    std::unique_ptr<platform::OutputFile> openWrite(const std::string& p, platform::WriteMode m) override
    {
        return m_real.openWrite(p, m);
    }
    bool writeFileAtomic(const std::string& p, std::span<const uint8_t> bytes, bool flush) override
    {
        m_flushes.push_back(flush);
        return !m_failWrites && m_real.writeFileAtomic(p, bytes, flush);
    }
    bool removeFile(const std::string& p) override { return m_real.removeFile(p); }
    bool removeEmptyDirectory(const std::string& p) override { return m_real.removeEmptyDirectory(p); }
    bool createDirectories(const std::string& p) override { return m_real.createDirectories(p); }
    bool copyFile(const std::string& from, const std::string& to) override { return m_real.copyFile(from, to); }

    void setFailWrites(bool fail) { m_failWrites = fail; }
    // The flush flag of every atomic write so far, in order.
    const std::vector<bool>& flushes() const { return m_flushes; }

private:
    platform::PosixFileSystem m_real;
    bool m_failWrites = false;
    std::vector<bool> m_flushes;
};

// Writes a file, creating its folder.
void writeFile(platform::FileSystem& files, const std::string& path, std::string_view bytes);
// The file's bytes, "" when it cannot be read.
std::string readFile(platform::FileSystem& files, const std::string& path);
bool exists(platform::FileSystem& files, const std::string& path);

// A short one-line label of case data for test names: printable ASCII is
// kept, other bytes become '.', and long texts are cut.
std::string label(std::string_view text);

inline std::span<const uint8_t> bytesOf(std::string_view s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

} // namespace quoril::config::test
