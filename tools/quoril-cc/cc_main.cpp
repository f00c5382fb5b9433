// quoril-cc: compiles script sources into script objects.
#include "compile_file.h"

#include "quoril-asm/tool_files.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: quoril-cc SRC... [-o OUT.qro | -d OUTDIR] [--scramble KEYFILE]\n"
    "  -o OUT.qro          the object of the one source (default: SRC with .qro)\n"
    "  -d OUTDIR           write each object as OUTDIR/NAME.qro\n"
    "  --scramble KEYFILE  scramble the code with the 1024-byte key file\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quoril;
    std::vector<std::string> sources;
    std::string output, outDir, keyPath;
    bool scramble = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "-d" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg == "--scramble" && i + 1 < argc) {
            scramble = true;
            keyPath = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] != '-') {
            sources.emplace_back(arg);
        } else {
            return usage();
        }
    }
    if (sources.empty() || (!output.empty() && (!outDir.empty() || sources.size() != 1)))
        return usage();

    script::CompileOptions options;
    if (scramble) {
        std::string error;
        if (!tools::loadScrambleKey(keyPath, options.key, error)) {
            std::fprintf(stderr, "%s: %s\n", keyPath.c_str(), error.c_str());
            return 1;
        }
        options.scrambled = true;
    }
    int failed = 0;
    for (const auto& source : sources) {
        std::string target = output;
        if (target.empty())
            target = outDir.empty() ? tools::objectPathFor(source) : outDir + "/" + tools::baseNameOf(source) + ".qro";
        if (!tools::compileFile(source, target, options, stderr))
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
