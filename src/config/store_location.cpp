// Section names turned into folder and file names that stay inside the config folder.
#include "config/store_location.h"

#include "base/cp932.h"

#include <algorithm>

namespace quoril::config {

namespace {

// Builds store paths from section names by cleaning and shortening each name to one path component
// and placing it below the config root, with the file path extending the folder path.
constexpr size_t kMaxComponentBytes = 200;

} // namespace

std::string safePathComponent(std::string_view cp932Name)
{
    // Conversion comes first, since a CP932 trail byte can equal a backslash and would be replaced
    // by mistake.
    std::string name = base::cp932ToUtf8(cp932Name);
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\')
            c = '_';
    }
    if (name.size() > kMaxComponentBytes) {
        size_t end = kMaxComponentBytes;
        // With 67 three-byte characters (201 bytes), byte 200 is a continuation byte, so the cut
        // moves back to 198.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end; // never cut inside a UTF-8 sequence
        name.resize(end);
    }
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; }))
        std::replace(name.begin(), name.end(), '.', '_');
    if (name.empty())
        name = "_";
    return name;
}

std::string storeFolderPath(std::string_view configRoot, std::string_view globalName)
{
    std::string path(configRoot);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path + "/quoril/" + safePathComponent(globalName);
}

std::string storeFilePath(std::string_view configRoot, std::string_view globalName, std::string_view localName)
{
    return storeFolderPath(configRoot, globalName) + "/" + safePathComponent(localName) + ".ini";
}

} // namespace quoril::config
