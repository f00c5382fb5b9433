// Reading the game's scramble key file.
#include "config/scramble_key.h"

namespace quoril::config {

ScrambleKey loadScrambleKey(GameSettings& game, data::GameFiles& files)
{
    ScrambleKey key;
    key.fileName = game.text(GameKey::ScrambleKey);
    if (key.fileName.empty())
        return key;
    auto stream = files.probe(key.fileName);
    if (!stream) {
        key.status = ScrambleKey::Status::Missing;
        return key;
    }
    key.status = ScrambleKey::Status::WrongSize;
    if (files.size(key.fileName) != ScrambleKey::kSize)
        return key;
    std::vector<uint8_t> bytes(ScrambleKey::kSize);
    size_t got = 0;
    while (got < bytes.size()) {
        size_t n = stream->read(std::span<uint8_t>(bytes).subspan(got));
        if (n == 0)
            break;
        got += n;
    }
    if (got != bytes.size())
        return key;
    key.status = ScrambleKey::Status::Loaded;
    key.bytes = std::move(bytes);
    return key;
}

} // namespace quoril::config
