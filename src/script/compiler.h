// The script compiler: one source file in, one script object out.
#pragma once

#include "script/diagnostics.h"
#include "script/source_text.h"

#include "runtime/object_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::script {

struct CompileOptions {
    bool scrambled = false;
    runtime::ScrambleKey key {}; // used when scrambled
};

struct CompileResult {
    bool ok = false;
    std::vector<uint8_t> object; // the object file; empty unless ok
    std::vector<std::string> messages; // formatted errors and warnings, in source order of finding
    size_t errors = 0;
    size_t warnings = 0;
};

// Compiles the bytes of a source file named `name` (the name only appears
// in messages).
CompileResult compile(const std::string& name, std::string_view bytes, const CompileOptions& options);

} // namespace quoril::script
