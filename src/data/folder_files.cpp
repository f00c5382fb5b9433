// One-folder game data and the engine-name to file-system-path conversion.
#include "data/folder_files.h"

#include "base/cp932.h"
#include "base/sjis_text.h"

namespace quoril::data {

std::string toFileSystemPath(std::string_view engineName)
{
    std::string slashed(engineName);
    for (size_t i = 0; i < slashed.size(); i += base::charLength(slashed, i))
        if (slashed[i] == '\\')
            slashed[i] = '/';
    // Most names are plain ASCII, which reads the same in both encodings;
    // skipping the converter keeps folder scans and lookups cheap.
    bool ascii = true;
    for (char c : slashed)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    return ascii ? slashed : base::cp932ToUtf8(slashed);
}

std::string FolderFiles::fullPath(std::string_view name) const
{
    std::string rel = toFileSystemPath(name);
    if (m_folder.empty())
        return rel;
    return m_folder + "/" + rel;
}

std::unique_ptr<platform::InputFile> FolderFiles::probe(std::string_view name) { return m_files.openRead(fullPath(name)); }

uint64_t FolderFiles::lookupSize(std::string_view name)
{
    auto info = m_files.stat(fullPath(name));
    return info && !info->isDirectory ? info->size : 0;
}

std::optional<std::string> FolderFiles::path(std::string_view name)
{
    auto real = m_files.resolve(fullPath(name));
    if (!real)
        return std::nullopt;
    auto info = m_files.stat(*real);
    if (!info || info->isDirectory)
        return std::nullopt;
    return real;
}

uint64_t FolderFiles::time(std::string_view name)
{
    auto info = m_files.stat(fullPath(name));
    return info && !info->isDirectory ? info->writeTime : 0;
}

} // namespace quoril::data
