// The code generator: a checked syntax tree to the code, function table,
// entry and read-mark count of a script object.
#pragma once

#include "script/ast.h"
#include "script/diagnostics.h"
#include "script/symbols.h"

#include "runtime/object_file.h"

namespace quoril::script {

// Fills `image` (code, functions, entry, read-mark count). Warnings about
// line markers go to `diags`.
void generate(const Module& module, const Symbols& symbols, runtime::ObjectImage& image, Diagnostics& diags);

} // namespace quoril::script
