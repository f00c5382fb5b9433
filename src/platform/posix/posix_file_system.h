// FileSystem on POSIX calls.
#pragma once

#include "platform/file_system.h"

namespace quoril::platform {

class PosixFileSystem final : public FileSystem {
public:
    // `currentDirectory` empty: the process's working directory.
    explicit PosixFileSystem(std::string currentDirectory = {});

    std::string currentDirectory() override { return m_current; }
    std::optional<std::string> resolve(const std::string& path) override;
    std::unique_ptr<InputFile> openRead(const std::string& path) override;
    std::optional<FileInfo> stat(const std::string& path) override;
    std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path) override;
    std::unique_ptr<OutputFile> openWrite(const std::string& path, WriteMode mode) override;
    bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, bool flush) override;
    bool removeFile(const std::string& path) override;
    bool removeEmptyDirectory(const std::string& path) override;
    bool createDirectories(const std::string& path) override;
    bool copyFile(const std::string& from, const std::string& to) override;

private:
    std::string absolute(const std::string& path) const;
    std::string m_current;
};

} // namespace quoril::platform
