// Cached lookups in the settings file and the defaults of known keys.
#include "config/game_settings.h"

#include "base/cp932.h"
#include "base/decimal_text.h"
#include "config/text_cut.h"

#include <algorithm>
#include <vector>

namespace quoril::config {

namespace {

// The line rules look at no more than 400 lines of 511 bytes; with "\r\n"
// line ends a line takes one raw byte more.
constexpr size_t kReachableBytes = SettingsFile::kMaxLines * SettingsFile::kLineBuffer;

} // namespace

std::optional<GameSettings> GameSettings::load(base::GameFiles& files, std::string_view name)
{
    auto stream = files.probe(name);
    if (!stream)
        return std::nullopt;
    // An archive member's stream runs on into the rest of the archive, so
    // never read past the member's size.
    size_t limit = static_cast<size_t>(std::min<uint64_t>(files.lookupSize(name), kReachableBytes));
    std::vector<uint8_t> bytes(limit);
    size_t got = 0;
    while (got < limit) {
        size_t n = stream->read(std::span<uint8_t>(bytes).subspan(got));
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return GameSettings(SettingsFile::parse(bytes));
}

GameSettings::Cached& GameSettings::cached(std::string_view key)
{
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        Cached entry;
        entry.entry = m_file.indexOf(key);
        if (entry.entry)
            entry.number = base::decimalValue(m_file.entries()[*entry.entry].value);
        it = m_cache.emplace(std::string(key), entry).first;
    }
    return it->second;
}

const std::string* GameSettings::lookup(std::string_view key)
{
    const Cached& entry = cached(key);
    return entry.entry ? &m_file.entries()[*entry.entry].value : nullptr;
}

int GameSettings::integer(std::string_view key, int fallback)
{
    const Cached& entry = cached(key);
    return entry.number.value_or(fallback);
}

std::string GameSettings::text(std::string_view key, std::string_view fallback, size_t bufferSize)
{
    const std::string* value = lookup(key);
    return cutText(value ? std::string_view(*value) : fallback, bufferSize);
}

int GameSettings::screenShapeDefault()
{
    // Screens up to 4:3-ish (width x 100 / height <= 135) count as standard.
    // A height of 0 or less has no shape; it counts as standard too rather
    // than dividing by zero.
    long long width = integer(GameKey::ClientWidth);
    long long height = integer(GameKey::ClientHeight);
    if (height <= 0)
        return 1;
    return width * 100 / height <= 135 ? 1 : 0;
}

int GameSettings::integer(GameKey key)
{
    const GameKeyInfo& info = gameKeyInfo(key);
    if (auto number = cached(info.name).number)
        return *number;
    return info.kind == GameKeyKind::ScreenShape ? screenShapeDefault() : info.intDefault;
}

std::string GameSettings::text(GameKey key)
{
    const GameKeyInfo& info = gameKeyInfo(key);
    if (const std::string* value = lookup(info.name))
        return *value;
    switch (info.kind) {
    case GameKeyKind::Text: {
        auto it = m_textDefaults.find(info.name);
        if (it == m_textDefaults.end())
            it = m_textDefaults.emplace(std::string(info.name), base::engineText(info.textDefault)).first;
        return it->second;
    }
    case GameKeyKind::Bytes:
        return std::string(info.textDefault);
    case GameKeyKind::Int:
    case GameKeyKind::ScreenShape:
        break;
    }
    return std::to_string(integer(key));
}

} // namespace quoril::config
