// Helpers shared by every FileSystem.
#include "platform/file_system.h"

namespace quoril::platform {

std::optional<std::vector<uint8_t>> readWholeFile(FileSystem& fs, const std::string& path)
{
    auto file = fs.openRead(path);
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buffer[65536];
    while (size_t n = file->read(buffer))
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

} // namespace quoril::platform
