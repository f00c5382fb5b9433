// Errors and warnings of one compilation, and their printed form:
// "file:line:column: message", the offending line and a caret under it.
#pragma once

#include "script/source_text.h"

#include <string>
#include <vector>

namespace quoril::script {

enum class Severity { Error, Warning };

struct Diagnostic {
    Severity severity;
    size_t offset; // byte offset in the source text
    std::string message;
};

class Diagnostics {
public:
    static constexpr size_t kMaxErrors = 100;

    void error(size_t offset, std::string message);
    void warning(size_t offset, std::string message);

    bool hasErrors() const { return m_errorCount > 0; }
    size_t errorCount() const { return m_errorCount; }
    // True once kMaxErrors errors are recorded; further ones are dropped.
    bool full() const { return m_errorCount >= kMaxErrors; }
    const std::vector<Diagnostic>& all() const { return m_items; }

private:
    std::vector<Diagnostic> m_items;
    size_t m_errorCount = 0;
};

// "scene.qrs:3:7: message" (warnings: "scene.qrs:3:7: warning: message"),
// then the line (cut to a window around the column when it is long) and a
// caret under the column, all in UTF-8, each ending in a newline.
std::string formatDiagnostic(const SourceText& source, const Diagnostic& d);

} // namespace quoril::script
