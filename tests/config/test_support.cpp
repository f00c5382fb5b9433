// Helpers of the config tests: temp folders and small file operations.
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quoril::config::test {

// Makes and removes a unique temp folder for a test, and writes, reads and probes files through
// whichever platform::FileSystem the test passes in, so a FlakyFileSystem sees these calls too.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quoril-config-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the folder's real name only after
    // this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temp folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void writeFile(platform::FileSystem& files, const std::string& path, std::string_view bytes)
{
    files.createDirectories(path.substr(0, path.find_last_of('/')));
    files.writeFileAtomic(path, bytesOf(bytes), false);
}

std::string readFile(platform::FileSystem& files, const std::string& path)
{
    auto bytes = platform::readWholeFile(files, path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string label(std::string_view text)
{
    std::string out;
    for (char c : text.substr(0, 40))
        out += c >= 0x20 && c < 0x7F ? c : '.';
    return out;
}

bool exists(platform::FileSystem& files, const std::string& path) { return files.stat(path).has_value(); }

} // namespace quoril::config::test
