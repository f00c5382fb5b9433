// Files and folders as the engine sees them. Paths here are UTF-8 with '/'
// separators; the data layer converts engine names (CP932, '\\') to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quoril::platform {

enum class SeekOrigin { Begin, Current, End };

// An open, buffered, read-only byte stream. Owned by whoever opened it.
class InputFile {
public:
    virtual ~InputFile() = default;
    // Reads up to out.size() bytes; returns how many were read (0 at the end).
    virtual size_t read(std::span<uint8_t> out) = 0;
    virtual bool seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t tell() = 0;
    // True once a read found the end of the file.
    virtual bool atEnd() = 0;
};

// A file being written; writes are appended.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual bool write(std::span<const uint8_t> bytes) = 0;
    // Flushes and closes; false when any write or the close failed.
    virtual bool close() = 0;
};

struct FileInfo {
    bool isDirectory = false;
    bool hidden = false; // a name starting with '.' counts as hidden
    uint64_t size = 0;
    // Last-write time in 100-ns units since 1601-01-01 (the file-time scale
    // the engine compares), 0 when unknown.
    uint64_t writeTime = 0;
    // Which file this is: two paths with the same device and inode are the
    // same file or folder (reached through a link). Both 0 when unknown.
    uint64_t device = 0;
    uint64_t inode = 0;
};

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    bool hidden = false;
    // Neither a regular file nor a folder: a FIFO, a device, a socket, or a
    // link that leads nowhere. Nothing is ever read from one.
    bool isOther = false;
};

enum class WriteMode { Truncate, Append };

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Folder that relative paths are taken against, absolute, no trailing '/'.
    virtual std::string currentDirectory() = 0;

    // Finds an existing path whatever the case of its components (games come
    // from case-insensitive file systems). Returns the path as it exists.
    virtual std::optional<std::string> resolve(const std::string& path) = 0;

    // Opens a regular file for reading; nullptr for anything else (folders,
    // FIFOs, devices) and when it cannot be opened.
    virtual std::unique_ptr<InputFile> openRead(const std::string& path) = 0;
    virtual std::optional<FileInfo> stat(const std::string& path) = 0;
    // Entries in the order the file system lists them, without "." and "..".
    virtual std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path) = 0;

    virtual std::unique_ptr<OutputFile> openWrite(const std::string& path, WriteMode mode) = 0;
    // The one way the engine writes a whole file (settings store, archives,
    // saves, caches): the bytes go to a temporary file beside it, created
    // exclusively under a name nobody can know beforehand, which is renamed
    // over the file. A crash or a kill of the program at any point leaves
    // the old file or the new one, never a mix or an empty file, and a
    // temporary file left by a killed program is removed by the next write
    // into the same folder. With `flush` (saves, the system file, archives)
    // the temporary file is synced to the disk before the rename and the
    // folder after it, so the file also outlives a crash of the machine;
    // without it (the settings store, caches) the kernel writes it back in
    // its own time, which a crash of the program does not disturb. False
    // when the file could not be written; the old one is then untouched.
    virtual bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, bool flush) = 0;
    virtual bool removeFile(const std::string& path) = 0;
    // Removes a folder that holds nothing; false when it is not empty, does
    // not exist or cannot be removed (then it is left as it was).
    virtual bool removeEmptyDirectory(const std::string& path) { return false; }
    virtual bool createDirectories(const std::string& path) = 0;
    virtual bool copyFile(const std::string& from, const std::string& to) = 0;
    // Sets a file's last-write time (FileInfo's scale); false when it cannot.
    virtual bool setWriteTime(const std::string& path, uint64_t writeTime) { return false; }
    // Whether files can be created in the folder (a game installed
    // read-only cannot keep its saves beside it).
    virtual bool canWriteInto(const std::string& folder) { return true; }
    // Reads a whole regular file into `out`, reusing its memory; false when
    // it cannot be opened. Through openRead unless a file system has a
    // shorter way.
    virtual bool readInto(const std::string& path, std::vector<uint8_t>& out);
};

// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::vector<uint8_t>> readWholeFile(FileSystem& fs, const std::string& path);
// Reads a whole file into `out`, reusing its memory (a caller that reads
// often keeps one buffer); false when it cannot be opened.
bool readWholeFileInto(FileSystem& fs, const std::string& path, std::vector<uint8_t>& out);
// Reads the first n bytes (fewer when the file is shorter); nullopt when it
// cannot be opened.
std::optional<std::vector<uint8_t>> readFileStart(FileSystem& fs, const std::string& path, size_t n);

} // namespace quoril::platform
