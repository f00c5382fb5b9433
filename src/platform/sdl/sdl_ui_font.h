// Finds the font of the menu strips and dialogs: one with Japanese glyphs.
#pragma once

#include <optional>
#include <string>

namespace quoril::platform {

struct UiFont {
    std::string path;
    // The face within a collection file (.ttc).
    int index = 0;
};

// The first of the usual Japanese fonts that is installed, else the one
// fontconfig matches for Japanese if it has kana; nullopt when there is
// none (the strips then show ASCII only).
std::optional<UiFont> findUiFont();

} // namespace quoril::platform
