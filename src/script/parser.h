// The parser: tokens of one source to the syntax tree.
#pragma once

#include "script/ast.h"
#include "script/diagnostics.h"
#include "script/source_text.h"

namespace quoril::script {

// Nesting deeper than this (blocks or expressions) is an error, so that
// hostile sources cannot exhaust the stack.
inline constexpr int kMaxNesting = 200;

// Parses the whole source into `module`; errors go to `diags`.
void parse(const SourceText& source, Module& module, Diagnostics& diags);

} // namespace quoril::script
