// QuorilCompile: the compiler as the runtime starts it, with the command
// line "/f /t /d /txt /s<source path>". It writes the object where the
// runtime's loader looks for it; its exit status is the completion notice
// (0: compiled, 1: failed).
#include "compile_file.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "usage: QuorilCompile [/f] [/t] [/d] [/txt] /sSOURCE\n";

// Data folders the loader searches for objects, in the order it registers them.
constexpr const char* kDataFolders[] = {"scenario", "scenario1", "scenario2", "scenario3", "scenario4", "scenario5",
    "scenario6", "scenario7", "scenario8", "scenario9"};

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The subfolder of `folder` with this name, whatever its letter case.
fs::path findSubfolder(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_directory(ec) && sameNameIgnoringCase(entry.path().filename().string(), name))
            return entry.path();
    return {};
}

bool isDataFolderName(std::string_view name)
{
    for (const char* f : kDataFolders)
        if (sameNameIgnoringCase(name, f))
            return true;
    return false;
}

// Where the object of `source` goes. A source beside the data folders
// (the game folder) compiles into the data folder that already holds its
// object, else into "scenario"; a source inside a data folder, or with no
// data folder beside it, compiles next to itself.
fs::path objectPath(const fs::path& source)
{
    fs::path folder = source.parent_path();
    if (folder.empty())
        folder = ".";
    std::string object = quoril::tools::baseNameOf(source.string()) + ".qro";
    if (!isDataFolderName(folder.filename().string())) {
        std::error_code ec;
        for (const char* name : kDataFolders) {
            fs::path sub = findSubfolder(folder, name);
            if (!sub.empty() && fs::exists(sub / object, ec))
                return sub / object;
        }
        fs::path scenario = findSubfolder(folder, "scenario");
        if (!scenario.empty())
            return scenario / object;
    }
    return folder / object;
}

} // namespace

int main(int argc, char** argv)
{
    std::string source;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.size() > 2 && (arg.substr(0, 2) == "/s" || arg.substr(0, 2) == "/S")) {
            source = std::string(arg.substr(2));
        } else if (arg == "/f" || arg == "/t" || arg == "/d" || arg == "/txt") {
            // Accepted for the runtime's command line: the object is always
            // written (/f), from a text source (/txt), into the data folder (/d).
        } else {
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (source.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    fs::path output = objectPath(fs::path(source));
    return quoril::tools::compileFile(source, output.string(), {}, stderr) ? 0 : 1;
}
