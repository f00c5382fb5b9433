// libFuzzer target: the settings-file parser and the user store's file parser and writer.
#include "config/game_settings.h"
#include "config/settings_file.h"
#include "config/store_format.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace quoril::config;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);

    // Settings file: the line rules bound every entry by one line buffer.
    SettingsFile file = SettingsFile::parse(bytes);
    for (const auto& entry : file.entries()) {
        if (entry.key.empty() || entry.value.empty() ||
            entry.key.size() + entry.value.size() >= SettingsFile::kLineBuffer)
            __builtin_trap();
        if (file.find(entry.key) == nullptr)
            __builtin_trap();
    }
    GameSettings game(std::move(file));
    game.integer(GameKey::ClientWidth);
    game.integer(GameKey::DefaultIsWide);
    game.text(GameKey::TitleBar);
    game.text("TITLEBAR", "", 16);

    // Store file: whatever is read must write out and read back unchanged.
    auto entries = parseStoreText(bytes);
    std::string text = formatStoreText(entries);
    auto again = parseStoreText(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (again != entries)
        __builtin_trap();
    return 0;
}
