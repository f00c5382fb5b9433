// The checker: resolves names, fixes the type of every expression, lays out
// each function's frame, folds constants, and warns about unused variables
// and unreachable code.
#pragma once

#include "script/ast.h"
#include "script/diagnostics.h"
#include "script/symbols.h"

namespace quoril::script {

void check(Module& module, Symbols& symbols, Diagnostics& diags);

// True when control cannot run past the end of this statement (return,
// break, continue, goto, or an if whose branches all end so).
bool endsControl(const Stmt* s);

} // namespace quoril::script
