// Temporary folders for the data tests.
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <unistd.h>

namespace quoril::data::test {

namespace fs = std::filesystem;

namespace {

// The process id, the counter and the random number keep names apart between test programs running
// together and between folders of one program. The canonical form resolves links, so the root
// compares equal to other resolved paths.
std::string makeTempRoot()
{
    static std::atomic<int> counter{0};
    std::random_device random;
    fs::path root = fs::temp_directory_path() /
        ("quoril-data-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(random()));
    fs::create_directories(root);
    return fs::canonical(root).string();
}

} // namespace

// m_root is declared before m_files, so it already holds the folder when the file system is built
// from it.
TempFolder::TempFolder() : m_root(makeTempRoot()), m_files(m_root) {}

TempFolder::~TempFolder()
{
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the program.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void TempFolder::write(const std::string& relative, std::string_view content)
{
    fs::path p = path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void TempFolder::write(const std::string& relative, const std::vector<uint8_t>& content)
{
    write(relative, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

void TempFolder::makeFolder(const std::string& relative) { fs::create_directories(path(relative)); }

void TempFolder::remove(const std::string& relative) { fs::remove_all(path(relative)); }

std::string TempFolder::read(const std::string& relative)
{
    // A file that can't be opened reads as an empty string.
    std::ifstream in(path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void TempFolder::shiftTime(const std::string& relative, int seconds)
{
    fs::path p = path(relative);
    // The shift counts from the file's present time, not from now; negative seconds make it older.
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(seconds));
}

std::vector<std::string> TempFolder::list(const std::string& relative)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path(relative)))
        out.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

std::string readAll(platform::InputFile& file, size_t limit)
{
    std::string out;
    uint8_t buffer[4096];
    while (out.size() < limit) {
        // With a limit of 5000, the requests are for 4096 and then 904 bytes.
        size_t want = std::min(sizeof buffer, limit - out.size());
        size_t n = file.read(std::span(buffer, want));
        // A short read goes on; only zero bytes end the loop.
        if (n == 0)
            break;
        out.append(reinterpret_cast<const char*>(buffer), n);
    }
    return out;
}

} // namespace quoril::data::test
