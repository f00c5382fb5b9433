// Whole-file reads on POSIX files: the name as given or in another case, the
// buffer used again, and what is not a regular file refused.
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace quoril::platform;
namespace fs = std::filesystem;

namespace {

TEST(PosixFileSystem, ReadIntoFindsRegularFilesWhateverTheCase)
{
    fs::path root = fs::temp_directory_path() / ("quoril-read-into-" + std::to_string(::getpid()));
    fs::create_directories(root / "SaveData");
    std::ofstream(root / "SaveData" / "quoril_0001.sav", std::ios::binary) << "saved bytes";
    std::ofstream(root / "empty.bin", std::ios::binary);
    ASSERT_EQ(::mkfifo((root / "pipe.sav").c_str(), 0600), 0);
    PosixFileSystem files(root.string());
    struct Case {
        std::string path;
        bool read;
        std::string bytes;
    };
    const Case cases[] = {
        {"SaveData/quoril_0001.sav", true, "saved bytes"},
        {"SaveData/QUORIL_0001.SAV", true, "saved bytes"},
        {"savedata/quoril_0001.sav", true, "saved bytes"},
        {(root / "SAVEDATA" / "Quoril_0001.sav").string(), true, "saved bytes"},
        {"empty.bin", true, ""},
        {"SaveData/quoril_0002.sav", false, ""},
        {"SaveData", false, ""},
        {"pipe.sav", false, ""}, // never opened for reading, so never waited on
    };
    for (const Case& c : cases) {
        // A buffer holding more than the file from an earlier read.
        std::vector<uint8_t> buffer(64, 0xEE);
        EXPECT_EQ(files.readInto(c.path, buffer), c.read) << c.path;
        if (c.read)
            EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.bytes) << c.path;
    }
    fs::remove_all(root);
}

} // namespace
