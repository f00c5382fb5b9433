// Helpers shared by every FileSystem.
#include "platform/file_system.h"

namespace quoril::platform {

bool readWholeFileInto(FileSystem& fs, const std::string& path, std::vector<uint8_t>& out)
{
    return fs.readInto(path, out);
}

bool FileSystem::readInto(const std::string& path, std::vector<uint8_t>& out)
{
    auto file = openRead(path);
    if (!file)
        return false;
    // Read straight into `out`, sized once by the file's length and one
    // byte over so the first read already meets the end; the bytes `out`
    // already holds are written over, not cleared first. A file that grows
    // meanwhile is still read whole.
    size_t expected = 0;
    if (file->seek(0, SeekOrigin::End)) {
        int64_t size = file->tell();
        if (size > 0)
            expected = static_cast<size_t>(size);
        if (!file->seek(0, SeekOrigin::Begin))
            return false;
    }
    out.resize(expected + 1);
    size_t got = 0;
    for (;;) {
        if (got == out.size())
            out.resize(out.size() * 2);
        size_t n = file->read(std::span<uint8_t>(out).subspan(got));
        if (n == 0)
            break;
        got += n;
    }
    out.resize(got);
    return true;
}

std::optional<std::vector<uint8_t>> readWholeFile(FileSystem& fs, const std::string& path)
{
    std::vector<uint8_t> out;
    if (!readWholeFileInto(fs, path, out))
        return std::nullopt;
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
