// quoril-cc: compiles script sources into script objects.
#include "compile_file.h"

#include "quoril-asm/tool_files.h"
#include "script/engine_syscalls.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs the compiler from the command line. main first reads all arguments, then checks that they
// fit together, loads the scramble key if one is asked for, and passes each source with its target
// path to compileFile. Exit status 2 means a wrong command line, 1 a key or source that failed, 0
// success. Listing the system calls or the help ends the run at once.
constexpr const char* kUsage = "usage: quoril-cc SRC... [-o OUT.qro | -d OUTDIR] [--scramble KEYFILE]\n"
                               "  -o OUT.qro          the object of the one source (default: SRC with .qro)\n"
                               "  -d OUTDIR           write each object as OUTDIR/NAME.qro\n"
                               "  --scramble KEYFILE  scramble the code with the 1024-byte key file\n"
                               "  --list-syscalls     print the system calls by the names scripts call them by\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A wrong command line says what is wrong before the usage.
int usage(const std::string& what)
{
    std::fprintf(stderr, "quoril-cc: %s\n", what.c_str());
    return usage();
}

// One line per system call the compiler knows by name, sorted by name:
// "NAME 0x89ABCDEF RESULT (ARGUMENTS)", the arguments "(...)" when the
// compiler does not check them.
void listSyscalls()
{
    using namespace quoril::script;
    auto table = engineSyscalls();
    // Copied into a vector so that the entries can be sorted by name.
    std::vector<std::pair<std::string_view, EngineSyscall>> calls(table.begin(), table.end());
    std::sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, call] : calls) {
        std::string args;
        if (!call.checked) {
            args = "...";
        } else {
            // Type::Error as a parameter type stands for an argument of any type. The separator
            // depends on args being empty, so the first parameter gets no comma.
            for (Type t : call.params)
                args += std::string(args.empty() ? "" : ", ") + (t == Type::Error ? "any" : typeName(t));
            // Two int parameters plus variadic give "int, int, ..."; with no fixed parameters the
            // output is "...", the same as for an unchecked call.
            if (call.variadic)
                args += args.empty() ? "..." : ", ...";
        }
        // A string_view need not end in a null byte, so the name is printed with its length.
        std::printf("%.*s 0x%08X %s (%s)\n", static_cast<int>(name.size()), name.data(), call.id, typeName(call.result),
            args.c_str());
    }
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
        // The next argument is taken as the value even if it starts with '-'. An option that comes
        // last fails this test and reaches the "needs a value" branch below.
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "-d" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg == "--scramble" && i + 1 < argc) {
            scramble = true;
            keyPath = argv[++i];
        } else if (arg == "--list-syscalls") {
            listSyscalls();
            return 0;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] != '-') {
            sources.emplace_back(arg);
        } else if (arg == "-o" || arg == "-d" || arg == "--scramble") {
            return usage(std::string(arg) + " needs a value");
        } else {
            return usage("unknown option " + std::string(arg));
        }
    }
    if (sources.empty())
        return usage("no source given");
    if (!output.empty() && !outDir.empty())
        return usage("-o and -d cannot be given together");
    if (!output.empty() && sources.size() != 1)
        return usage("-o names the object of one source; give several sources with -d OUTDIR");

    script::CompileOptions options;
    // The flag is separate from keyPath because loadScrambleKey takes an empty path as the
    // built-in key. Loading before the loop means a bad key file stops the run before any object
    // is written.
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
        // A failed source does not stop the others; one failure is enough for exit status 1.
        if (!tools::compileFile(source, target, options, stderr))
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
