// What the text subsystem uses of the rest of the engine: pages, files,
// settings, the front page, the skip test and the debug log.
#pragma once

#include "base/settings_access.h"
#include "base/game_files.h"
#include "graphics/graphics.h"
#include "platform/file_system.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quoril::text {

struct TextServices {
    graphics::Graphics& graphics;
    platform::FileSystem& files;
    base::GameFiles& gameFiles;
    base::SettingsAccess& settings;
    // The "savedata" folder under the data folder (a file-system path).
    std::function<std::string()> saveFolder;
    // The handle of the page presented as the screen (0 when none).
    std::function<int32_t()> frontPage;
    // The general skip test: anti-aliasing mode 2 drops to factor 1 then.
    std::function<bool()> skipping;
    // One line for the debug log, UTF-8.
    std::function<void(std::string_view)> log;
};

} // namespace quoril::text
