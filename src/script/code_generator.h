// The code generator: a checked syntax tree to the code, function table,
// entry and read-mark count of a script object.
#pragma once

#include "script/ast.h"
#include "script/diagnostics.h"
#include "script/symbols.h"

#include "runtime/object_file.h"

#include <memory>

namespace quoril::script {

class GeneratorImpl;

// Fills `image` (code, functions, entry, read-mark count) one function at
// a time. Warnings about line markers go to `diags`.
class CodeGenerator {
public:
    CodeGenerator(const Symbols& symbols, runtime::ObjectImage& image, Diagnostics& diags);
    ~CodeGenerator();

    // The code of one checked function (its body is frame.decl->body).
    void function(const FunctionFrame& frame);
    // Patches the jumps and hands the code to the image.
    void finish();

private:
    std::unique_ptr<GeneratorImpl> m_impl;
};

} // namespace quoril::script
