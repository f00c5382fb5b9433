// The text form of script objects: assemble source text into an object file
// and list any object file back as source.
#pragma once

#include "runtime/object_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::tools {

struct AsmError {
    int line; // 1-based line of the source
    std::string message;
};

struct AsmResult {
    bool ok = false;
    std::vector<uint8_t> bytes; // the object file; empty unless ok
    std::vector<AsmError> errors;
};

// Assembles UTF-8 source text into an object file: plain, or scrambled with
// `key` when the source says `.scrambled` or `forceScrambled` is set. Every
// error names its line; the result holds bytes only when there is none.
AsmResult assemble(std::string_view source, const runtime::ScrambleKey& key, bool forceScrambled = false);

// Lists any object file so that assemble() of the listing with the same key
// gives the same bytes. Returns false with `error` set ("offset N: ...") when
// the file is not a script object at all.
bool disassemble(std::span<const uint8_t> object, const runtime::ScrambleKey& key, std::string& listing,
    std::string& error);

} // namespace quoril::tools
