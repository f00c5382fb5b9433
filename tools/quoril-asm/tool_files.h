// File handling shared by quoril-asm and quoril-dis: reading inputs, the
// scramble key, writing outputs.
#pragma once

#include "runtime/object_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quoril::tools {

// Reads a whole file; false with `error` set when it cannot be read.
bool readInputFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// The built-in key when `path` is empty, else the 1024-byte key file.
bool loadScrambleKey(const std::string& path, runtime::ScrambleKey& key, std::string& error);

// Writes a file through a temporary file and a rename.
bool writeOutputFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// SOURCE with its extension replaced by .qro (added when it has none).
std::string objectPathFor(const std::string& source);

} // namespace quoril::tools
