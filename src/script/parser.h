// The parser: tokens of one source to the syntax tree.
#pragma once

#include "script/ast.h"
#include "script/diagnostics.h"
#include "script/source_text.h"

#include <memory>

namespace quoril::script {

// Nesting deeper than this (blocks or expressions) is an error, so that
// hostile sources cannot exhaust the stack.
inline constexpr int kMaxNesting = 200;

class ParserImpl;

// Parses a source in two steps: first everything but the function bodies
// (so every name of the file is known before any body is checked), then
// one body at a time.
class Parser {
public:
    Parser(const SourceText& source, Module& module, Diagnostics& diags);
    ~Parser();

    void declarations();
    // Parses the body of a function found by declarations() into f.body,
    // with its nodes in the module's current arena.
    void body(FunctionDecl& f);

private:
    std::unique_ptr<ParserImpl> m_impl;
};

} // namespace quoril::script
