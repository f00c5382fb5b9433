// quoril-dis: lists a script object as assembly source.
#include "script_assembly.h"
#include "tool_files.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Runs the disassembler from the command line: it parses the arguments, loads the key, reads the
// object, and writes the listing to a file or standard output. Each step runs only if the one
// before succeeded, and a failure ends with status 1, so no output is written for an object that
// cannot be disassembled.
constexpr const char* kUsage = "usage: quoril-dis OBJECT [-o OUT] [--key FILE]\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quoril::tools;
    std::string object, output, keyPath;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--key" && i + 1 < argc) {
            keyPath = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && object.empty()) {
            object = arg;
        } else {
            // A second object, an unknown option, an empty argument and an option missing its
            // value all end here.
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (object.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    std::string error;
    quoril::runtime::ScrambleKey key;
    if (!loadScrambleKey(keyPath, key, error))
        return fail(keyPath + ": " + error);
    std::vector<uint8_t> bytes;
    if (!readInputFile(object, bytes, error))
        return fail(object + ": " + error);
    std::string listing;
    if (!disassemble(bytes, key, listing, error))
        return fail(object + ": " + error);
    if (output.empty()) {
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        // Flushing here lets a failed write of buffered text show in the exit status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::span<const uint8_t> out(reinterpret_cast<const uint8_t*>(listing.data()), listing.size());
    if (!writeOutputFile(output, out, error))
        return fail(output + ": " + error);
    return 0;
}
