// Where the picture goes in the window or on the screen: the windowed fit
// with the status reserve, the whole-number sharp fit, the full-screen fit
// table, and the display-mode search with its aspect classes.
#pragma once

#include "platform/window.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quoril::graphics {

// The picture's size in the window, its scale and its top-left corner in
// the client area.
struct DisplayGeometry {
    int32_t displayW = 0;
    int32_t displayH = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool operator==(const DisplayGeometry&) const = default;
};

// The largest picture of the game's aspect that fits the client area
// (cw x ch) less the status reserve below it, centred.
DisplayGeometry windowedGeometry(int32_t cw, int32_t ch, int32_t statusReserve, int32_t gameW, int32_t gameH);
// The largest whole-number multiple of the game size that fits (at least
// 1), centred: crisp pixels with black bars.
DisplayGeometry sharpGeometry(int32_t cw, int32_t ch, int32_t statusReserve, int32_t gameW, int32_t gameH);
// The full-screen fit modes 0-4 on a screen of screenW x screenH; a screen
// narrower than the game always fits whole (mode 1), modes above 4 leave
// `current` as it is. While minimised the game is centred unscaled.
DisplayGeometry fullScreenFit(int32_t screenW, int32_t screenH, int32_t gameW, int32_t gameH, int32_t fitMode,
    bool minimised, const DisplayGeometry& current);

// 0 for 4:3-like (width x 100 / height up to 135), 1 for 16:10-like (below
// 175), 2 for 16:9-like and wider.
int aspectClass(int32_t width, int32_t height);

using platform::DisplayMode;

struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ScreenSize&) const = default;
};

// The smallest mode of more than 14 bits at least wantW x wantH, tried by
// aspect class in the order of the preference (0: 4:3 only; 1: 16:10,
// 16:9, 4:3; 2: 16:9, 16:10, 4:3); nothing when no class has one.
std::optional<ScreenSize> searchDisplayMode(
    std::span<const DisplayMode> modes, int32_t wantW, int32_t wantH, int aspectPreference);
// The full-screen size for a game: the search for the game size, then for
// 1024 x 576 (shrink mode 1) or 800 x 450 (shrink mode 2), else the game size.
ScreenSize fullScreenSize(
    std::span<const DisplayMode> modes, int32_t gameW, int32_t gameH, int aspectPreference, int shrinkMode);
// The stored shrink choice for games at least 1280 wide, raised to 1 on
// desktops narrower than 1280 and to 2 up to 1024; 0 for narrower games.
int shrinkModeFor(int32_t gameW, int32_t desktopW, int32_t stored);

} // namespace quoril::graphics
