// What a save file tells without being loaded: its title, its last-write
// time as text and its thumbnail.
#pragma once

#include "persist/save_format.h"

#include <span>
#include <string>

namespace quoril::platform {
class FileSystem;
}

namespace quoril::persist {

// The title field (CP932), "" when the file is missing or has another magic.
std::string savedTitle(platform::FileSystem& files, const std::string& path);
// The last-write time in local time as "%02d/%02d/%02d %02d:%02d:%02d"
// (two-digit year first), "" when the file is missing, shorter than its
// magic or has another one.
std::string savedTimeText(platform::FileSystem& files, const std::string& path);
// The thumbnail of a save file's bytes (none when the header's size does
// not match the bytes present).
Thumbnail thumbnailOf(std::span<const uint8_t> file);

} // namespace quoril::persist
