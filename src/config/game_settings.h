// Game-wide settings: the settings file with cached lookups and known defaults.
#pragma once

#include "config/game_keys.h"
#include "config/settings_file.h"
#include "base/game_files.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quoril::config {

class GameSettings {
public:
    static constexpr std::string_view kFileName = "quoril.env";

    // No file: every lookup gives its default.
    GameSettings() = default;
    explicit GameSettings(SettingsFile file) : m_file(std::move(file)) {}

    // Reads the settings file `name` through the game's data files (a loose
    // file or an archive member). nullopt when it does not exist; start-up
    // refuses to run then. Only the bytes the line rules can reach are read.
    static std::optional<GameSettings> load(base::GameFiles& files, std::string_view name = kFileName);

    // Known keys with their table defaults; texts are engine text (CP932).
    int integer(GameKey key);
    std::string text(GameKey key);

    // Any key (case-sensitive) with the caller's default. The integer form
    // converts like the C library's decimal conversion.
    int integer(std::string_view key, int fallback);
    // `bufferSize` as a C buffer would cut the value (0: the whole value).
    std::string text(std::string_view key, std::string_view fallback, size_t bufferSize = 0);
    bool has(std::string_view key) { return lookup(key) != nullptr; }

    const SettingsFile& file() const { return m_file; }

private:
    struct Cached {
        std::optional<size_t> entry; // index into m_file.entries(); the file never changes
        std::optional<int> number;   // the value converted once
    };
    struct TransparentHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };

    Cached& cached(std::string_view key);
    const std::string* lookup(std::string_view key);
    int screenShapeDefault();

    SettingsFile m_file;
    // Each key is looked up once; the file is read-only for the whole run.
    std::unordered_map<std::string, Cached, TransparentHash, std::equal_to<>> m_cache;
    std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> m_textDefaults;
};

} // namespace quoril::config
