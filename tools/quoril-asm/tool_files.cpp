// Files of the assembly tools, through the platform's file system.
#include "tool_files.h"

#include "platform/file_system.h"
#include "platform/posix/posix_file_system.h"

namespace quoril::tools {

// Reads inputs, loads the scramble key, writes objects and derives their default path. Both the
// key loader and the compiler read through readInputFile. Error texts leave out the path given, so
// the caller prints it in front. On failure the caller's buffer keeps its old contents.
bool readInputFile(const std::string& path, std::vector<uint8_t>& out, std::string& error)
{
    platform::PosixFileSystem fs;
    auto info = fs.stat(path);
    if (info && info->isDirectory) {
        error = "is a folder, not a file";
        return false;
    }
    auto bytes = platform::readWholeFile(fs, path);
    if (!bytes) {
        error = "cannot be read";
        return false;
    }
    out = std::move(*bytes);
    return true;
}

bool loadScrambleKey(const std::string& path, runtime::ScrambleKey& key, std::string& error)
{
    if (path.empty()) {
        key = runtime::builtInScrambleKey();
        return true;
    }
    // A missing or unreadable key file passes on the reader's error; only the size message is made
    // here.
    std::vector<uint8_t> bytes;
    if (!readInputFile(path, bytes, error))
        return false;
    if (!runtime::scrambleKeyFromBytes(bytes, key)) {
        error = "a key file holds exactly 1024 bytes, this one " + std::to_string(bytes.size());
        return false;
    }
    return true;
}

bool writeOutputFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    platform::PosixFileSystem fs;
    if (!fs.writeFileAtomic(path, bytes, false)) {
        // Say why where it can be told: a folder that is missing is the
        // usual cause (an output folder not made yet).
        size_t slash = path.find_last_of('/');
        // "out/a.qro" gives "out" and "a.qro" gives "."; "/a.qro" needs its own case, as the text
        // before its slash is empty.
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        auto info = fs.stat(folder);
        if (!info)
            error = "cannot be written: the folder " + folder + " does not exist";
        else if (!info->isDirectory)
            error = "cannot be written: " + folder + " is not a folder";
        else if (auto target = fs.stat(path); target && target->isDirectory)
            error = "cannot be written: it is a folder";
        else
            error = "cannot be written in the folder " + folder;
        return false;
    }
    return true;
}

std::string objectPathFor(const std::string& source)
{
    size_t slash = source.find_last_of('/');
    size_t dot = source.find_last_of('.');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot in a folder name or at the start of the file name begins no extension: "v1.2/main"
    // becomes "v1.2/main.qro" and ".init" becomes ".init.qro", while "a/main.txt" becomes
    // "a/main.qro".
    if (dot == std::string::npos || dot <= nameStart)
        return source + ".qro";
    return source.substr(0, dot) + ".qro";
}

} // namespace quoril::tools
