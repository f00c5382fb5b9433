// Titles, write times and thumbnails read from save files.
#include "persist/save_file_info.h"

#include "platform/clock.h"
#include "platform/file_system.h"

#include <cstdio>

namespace quoril::persist {

// Reads a title, a date or a picture from a save file without decoding its variables. Title and
// date need only the first bytes of the file, while thumbnailOf works on bytes the caller has
// already read. All three check the magic first and answer with an empty result instead of an
// error.
std::string savedTitle(platform::FileSystem& files, const std::string& path)
{
    auto head = platform::readFileStart(files, path, 144);
    return head && hasSaveMagic(*head) ? titleOf(*head) : std::string();
}

std::string savedTimeText(platform::FileSystem& files, const std::string& path)
{
    auto head = platform::readFileStart(files, path, sizeof kSaveMagic);
    std::optional<platform::FileInfo> info = files.stat(path);
    if (!head || !hasSaveMagic(*head) || !info)
        return {};
    platform::LocalTime t = platform::localTimeOfFileTime(info->writeTime);
    char text[32];
    std::snprintf(
        text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

Thumbnail thumbnailOf(std::span<const uint8_t> file)
{
    Thumbnail t;
    if (file.size() < kSaveHeaderSize || !hasSaveMagic(file))
        return t;
    auto get32 = [&](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
            uint32_t(file[at + 3]) << 24;
    };
    uint32_t width = get32(148);
    uint32_t height = get32(152);
    if (width == 0 || height == 0 || width > kMaxThumbnailSide || height > kMaxThumbnailSide)
        return t;
    uint64_t bytes = uint64_t(width) * height * 3;
    // The size is computed in 64 bits, so it cannot wrap: 160 x 120 needs 57600 bytes after the
    // header. The subtraction is sound because shorter files were turned away above.
    if (bytes > file.size() - kSaveHeaderSize)
        return t;
    t.width = width;
    t.height = height;
    t.pixels.assign(file.begin() + kSaveHeaderSize, file.begin() + static_cast<ptrdiff_t>(kSaveHeaderSize + bytes));
    return t;
}

} // namespace quoril::persist
