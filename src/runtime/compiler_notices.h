// What the loader asks of the window while the script compiler runs: has
// its completion notice arrived. The shell provides it; the engine hands it
// to the loader.
#pragma once

namespace quoril::runtime {

class CompilerNotices {
public:
    virtual ~CompilerNotices() = default;

    // Pumps window messages; true once the compiler's completion notice has
    // arrived. The default never sees one: the compiler's exit counts as the
    // notice then.
    virtual bool compileDone() { return false; }
};

} // namespace quoril::runtime
