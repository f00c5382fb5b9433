// The checker: resolves names, fixes the type of every expression, lays out
// each function's frame, folds constants, and warns about unused variables
// and unreachable code.
#pragma once

#include "script/ast.h"
#include "script/diagnostics.h"
#include "script/symbols.h"

#include <memory>

namespace quoril::script {

class CheckerImpl;

class Checker {
public:
    Checker(Module& module, Symbols& symbols, Diagnostics& diags);
    ~Checker();

    // Declares the file's variables, constants, system calls and functions.
    void declare();
    // Checks one function's body (f.body) and lays out its frame.
    const FunctionFrame& function(const FunctionDecl& f);

private:
    std::unique_ptr<CheckerImpl> m_impl;
};

// True when control cannot run past the end of this statement (return,
// break, continue, goto, or an if whose branches all end so).
bool endsControl(const Stmt* s);

// True when evaluating the expression has no effect besides its value (no
// calls, no increments, no new arrays), so it may be skipped or repeated.
bool isPure(const Expr* e);

} // namespace quoril::script
