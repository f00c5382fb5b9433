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

std::optional<std::vector<uint8_t>> readFileStart(FileSystem& fs, const std::string& path, size_t n)
{
    auto file = fs.openRead(path);
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> out(n);
    size_t got = 0;
    while (got < n) {
        size_t r = file->read(std::span<uint8_t>(out).subspan(got));
        if (r == 0)
            break;
        got += r;
    }
    out.resize(got);
    return out;
}

} // namespace quoril::platform
