// Compiling one source file to one object file, shared by quoril-cc and
// QuorilCompile.
#pragma once

#include "script/compiler.h"

#include <cstdio>
#include <string>

namespace quoril::tools {

// Compiles `source` and, when it has no errors, writes the object to
// `output` (through a temporary file, so a failed run leaves an older
// object as it was). Messages go to `messages`. True on success.
bool compileFile(const std::string& source, const std::string& output, const script::CompileOptions& options,
    std::FILE* messages);

// The object's base name for a source: its file name without folder and
// extension.
std::string baseNameOf(const std::string& path);

} // namespace quoril::tools
