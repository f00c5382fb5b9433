// The game's own scramble key: a 1024-byte data file named by SCRAMBLE_KEY.
#pragma once

#include "base/parse_result.h"
#include "config/game_settings.h"
#include "base/game_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quoril::config {

struct ScrambleKey {
    static constexpr size_t kSize = 1024;
    enum class Status {
        BuiltIn,   // SCRAMBLE_KEY is empty: scrambled data uses the built-in key
        Loaded,    // `bytes` holds the game's key
        Missing,   // the named file was not found
        WrongSize, // the named file is not exactly 1024 bytes long
    };
    Status status = Status::BuiltIn;
    std::string fileName;       // the SCRAMBLE_KEY value (CP932), for reports
    std::vector<uint8_t> bytes; // kSize bytes when Loaded, else empty
    // Missing and WrongSize: the file and what is wrong with it, for the log.
    base::ParseProblem problem;
};

// Looks SCRAMBLE_KEY up and reads the file it names through the game's data
// files. Never fails loudly: the caller reports Missing and WrongSize (a
// game whose key cannot be read cannot decode its scrambled data).
ScrambleKey loadScrambleKey(GameSettings& game, base::GameFiles& files);

} // namespace quoril::config
