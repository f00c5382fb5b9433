// FileSystem on POSIX calls.
#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace quoril::platform {

// Not final: tests refine single answers (a game folder that cannot be
// written, say) over the real files.
class PosixFileSystem : public FileSystem {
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
    bool setWriteTime(const std::string& path, uint64_t writeTime) override;
    bool canWriteInto(const std::string& folder) override;
    bool readInto(const std::string& path, std::vector<uint8_t>& out) override;

    // The temporary file of a whole-file write: TARGET.tmpPID-XXXXXXXX.
    static std::string temporaryName(const std::string& target, long pid, uint32_t random);
    // The process id in the name of a temporary file of ours (that form, or
    // the older TARGET.tmpPID), nullopt for any other name.
    static std::optional<long> temporaryOwner(std::string_view name);

private:
    std::string absolute(const std::string& path) const;
    // Removes the temporary files of ours in `folder` whose process is gone.
    static void removeStaleTemporaries(const std::string& folder);

    std::string m_current;
    std::mt19937 m_random {std::random_device {}()};
};

} // namespace quoril::platform
