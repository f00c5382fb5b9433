// GameFiles over one plain folder: a name is looked up as a loose file in
// it, whatever the case of the name. Used by tools and by tests.
#pragma once

#include "base/game_files.h"
#include "platform/file_system.h"

namespace quoril::data {

// Converts an engine name (CP932, '\\' or '/') to a UTF-8 relative path with
// '/' separators.
std::string toFileSystemPath(std::string_view engineName);

class FolderFiles final : public base::GameFiles {
public:
    // `folder` is a UTF-8 path; relative paths are taken against the file
    // system's current directory.
    FolderFiles(platform::FileSystem& files, std::string folder) : m_files(files), m_folder(std::move(folder)) {}

    std::unique_ptr<platform::InputFile> probe(std::string_view name) override;
    uint64_t lookupSize(std::string_view name) override;
    std::optional<std::string> path(std::string_view name) override;
    uint64_t time(std::string_view name) override;
    int addSource(std::string_view, bool) override { return 0; }

private:
    std::string fullPath(std::string_view name) const;
    platform::FileSystem& m_files;
    std::string m_folder;
};

} // namespace quoril::data
