// quoril-asm: assembles a source file into a script object.
#include "script_assembly.h"
#include "tool_files.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Reads the arguments, loads the key and the source, assembles, and writes the object file. Every
// step that fails prints to stderr and ends the program with 1. The output is written last, so a
// source with errors leaves no new object file behind.
constexpr const char* kUsage = "usage: quoril-asm SOURCE [-o OUT.qro] [--scrambled] [--key FILE]\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quoril::tools;
    std::string source, output, keyPath;
    bool scrambled = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // When -o or --key is the last argument its value is missing; the test fails, and the
        // argument falls through to the usage message at the end of the chain.
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--key" && i + 1 < argc) {
            keyPath = argv[++i];
        } else if (arg == "--scrambled") {
            scrambled = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            // Help ends the program at once, whatever arguments came before or follow.
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && source.empty()) {
            source = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (source.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (output.empty())
        output = objectPathFor(source);

    std::string error;
    quoril::runtime::ScrambleKey key;
    if (!loadScrambleKey(keyPath, key, error))
        return fail(keyPath + ": " + error);
    std::vector<uint8_t> text;
    if (!readInputFile(source, text, error))
        return fail(source + ": " + error);

    // The view points into `text`, which therefore has to stay alive and unchanged during the
    // call.
    AsmResult result = assemble(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), key,
        scrambled);
    if (!result.ok) {
        for (const auto& e : result.errors)
            std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), e.line, e.message.c_str());
        return 1;
    }
    if (!writeOutputFile(output, result.bytes, error))
        return fail(output + ": " + error);
    return 0;
}
