// Reading the game's scramble key file.
#include "config/scramble_key.h"

#include <algorithm>

namespace quoril::config {

// Settles the key's status in stages: an empty setting leaves BuiltIn, an absent file gives
// Missing, and only a full read of exactly 1024 bytes gives Loaded. The failing paths fill in the
// problem. They return before the bytes are moved in, so the key's bytes stay empty.
ScrambleKey loadScrambleKey(GameSettings& game, base::GameFiles& files)
{
    ScrambleKey key;
    key.fileName = game.text(GameKey::ScrambleKey);
    if (key.fileName.empty())
        return key;
    auto stream = files.probe(key.fileName);
    if (!stream) {
        key.status = ScrambleKey::Status::Missing;
        key.problem = {key.fileName, 0, "the key file named by SCRAMBLE_KEY is missing"};
        return key;
    }
    // Set ahead of both size checks, so the lambda only has to describe the problem.
    key.status = ScrambleKey::Status::WrongSize;
    auto wrongSize = [&](uint64_t size) {
        key.problem = {key.fileName, std::min<uint64_t>(size, ScrambleKey::kSize),
            "a scramble key is 1024 bytes, this file " + std::to_string(size)};
        return key;
    };
    uint64_t size = files.lookupSize(key.fileName);
    if (size != ScrambleKey::kSize)
        return wrongSize(size);
    std::vector<uint8_t> bytes(ScrambleKey::kSize);
    size_t got = 0;
    // A read may deliver less than asked; 0 ends the loop.
    while (got < bytes.size()) {
        size_t n = stream->read(std::span<uint8_t>(bytes).subspan(got));
        if (n == 0)
            break;
        got += n;
    }
    if (got != bytes.size())
        return wrongSize(got);
    key.status = ScrambleKey::Status::Loaded;
    key.bytes = std::move(bytes);
    return key;
}

} // namespace quoril::config
