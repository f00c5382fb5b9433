// The compiler's passes, in order: decode, parse, check, generate, write.
#include "script/compiler.h"

#include "script/ast.h"
#include "script/checker.h"
#include "script/code_generator.h"
#include "script/parser.h"
#include "script/symbols.h"

#include <algorithm>

namespace quoril::script {

// Takes one source from bytes to object, with one Diagnostics shared by the parser, checker and
// generator, so an error from any of them keeps the object from being written. Text that can't be
// decoded goes straight to reporting. Otherwise the declarations are parsed and declared before
// any body, and each body then passes through all three in turn. Messages are sorted and counted
// last.
CompileResult compile(const std::string& name, std::string_view bytes, const CompileOptions& options)
{
    CompileResult result;
    SourceText source(name, bytes);
    Diagnostics diags;
    runtime::ObjectImage image;
    if (!source.valid()) {
        diags.error(source.badByteOffset(), "the file is neither UTF-8 nor CP932 text");
    } else {
        Module module;
        Parser parser(source, module, diags);
        parser.declarations();
        Symbols symbols;
        Checker checker(module, symbols, diags);
        CodeGenerator generator(symbols, image, diags);
        checker.declare();
        // One function at a time: parse, check, generate, then drop its tree.
        module.current = &module.bodyArena;
        for (auto& f : module.functions) {
            if (!f.hasBody || diags.full())
                continue;
            parser.body(f);
            const FunctionFrame& frame = checker.function(f);
            // After the first error no more code is generated, but later bodies are still parsed
            // and checked, so one run reports their errors too.
            if (!diags.hasErrors())
                generator.function(frame);
            // Cleared first, since the release below would leave it dangling.
            f.body = nullptr;
            module.bodyArena.release();
        }
        module.current = &module.arena;
        if (!diags.hasErrors())
            generator.finish();
    }
    // Messages in source order, errors before warnings at one place.
    std::vector<Diagnostic> sorted = diags.all();
    std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.offset < b.offset;
    });
    for (const auto& d : sorted) {
        result.messages.push_back(formatDiagnostic(source, d));
        if (d.severity == Severity::Error)
            ++result.errors;
        else
            ++result.warnings;
    }
    if (diags.hasErrors())
        return result;
    image.scrambled = options.scrambled;
    result.object = runtime::writeObject(image, options.key);
    result.ok = true;
    return result;
}

} // namespace quoril::script
