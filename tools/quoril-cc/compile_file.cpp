// Reading a source, compiling it, and writing its object.
#include "compile_file.h"

#include "quoril-asm/tool_files.h"

#include <vector>

namespace quoril::tools {

// Takes one source through reading, compiling and writing, and stops at the first step that fails.
// Read and compile errors are reported under the source path, write errors under the output path.
bool compileFile(const std::string& source, const std::string& output, const script::CompileOptions& options,
    std::FILE* messages)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readInputFile(source, bytes, error)) {
        std::fprintf(messages, "%s: %s\n", source.c_str(), error.c_str());
        return false;
    }
    // The view points into bytes, which must stay alive and unchanged during the call.
    script::CompileResult result = script::compile(source,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
    // Printed before the result is tested, so messages of a successful compile appear too.
    for (const auto& m : result.messages)
        std::fputs(m.c_str(), messages);
    if (!result.ok) {
        std::fprintf(messages, "%s: %zu error%s; no object written\n", source.c_str(), result.errors,
            result.errors == 1 ? "" : "s");
        return false;
    }
    if (!writeOutputFile(output, result.object, error)) {
        std::fprintf(messages, "%s: %s\n", output.c_str(), error.c_str());
        return false;
    }
    return true;
}

std::string baseNameOf(const std::string& path)
{
    // Both slash kinds end a folder: "a\b.c.txt" gives "b.c", as only the last extension goes.
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace quoril::tools
