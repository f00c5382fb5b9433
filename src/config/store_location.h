// Where the per-user store of one game section lives, made safe from outside names.
#pragma once

#include <string>
#include <string_view>

namespace quoril::config {

// One path component made from a section name taken from the game's
// settings file (CP932). The name is converted to UTF-8; '/', '\\', NUL and
// other control characters become '_', a name of dots only ("." or "..")
// has its dots replaced, an empty name becomes "_", and the result is cut
// to 200 bytes on a character boundary. So a name can never leave the
// folder it is placed in, nor name the folder itself.
std::string safePathComponent(std::string_view cp932Name);

// "<configRoot>/quoril/<G>" for the first section level.
std::string storeFolderPath(std::string_view configRoot, std::string_view globalName);
// "<configRoot>/quoril/<G>/<L>.ini": the store file of one section.
std::string storeFilePath(std::string_view configRoot, std::string_view globalName, std::string_view localName);

} // namespace quoril::config
