// The fit rules of the window and the screen, and the display-mode search.
#include "graphics/display_geometry.h"

#include <algorithm>
#include <cmath>

namespace quoril::graphics {

namespace {

// Works out where the game picture goes in a window or on a screen, and which size full screen
// should use. The proportional fits choose a scale and pass it to centred, which rounds the size
// down and halves the space left over. The mode search goes by aspect class, and fullScreenSize
// repeats it with a smaller size if the shrink mode allows. No state is held between calls.
DisplayGeometry centred(int32_t areaW, int32_t areaH, int32_t gameW, int32_t gameH, double s)
{
    DisplayGeometry g;
    g.displayW = static_cast<int32_t>(std::floor(gameW * s));
    g.displayH = static_cast<int32_t>(std::floor(gameH * s));
    g.scaleX = g.scaleY = s;
    g.offsetX = (areaW - g.displayW) / 2;
    g.offsetY = (areaH - g.displayH) / 2;
    return g;
}

} // namespace

DisplayGeometry windowedGeometry(int32_t cw, int32_t ch, int32_t statusReserve, int32_t gameW, int32_t gameH)
{
    gameW = std::max(gameW, 1);
    gameH = std::max(gameH, 1);
    int32_t h = std::max(ch - statusReserve, 1);
    cw = std::max(cw, 1);
    // The tighter side decides. A 1000 x 740 client with 20 reserved and a 640 x 480 game gives
    // min(1.5625, 1.5), so 960 x 720 at offset (20, 0).
    double s = std::min(static_cast<double>(cw) / gameW, static_cast<double>(h) / gameH);
    return centred(cw, h, gameW, gameH, s);
}

DisplayGeometry sharpGeometry(int32_t cw, int32_t ch, int32_t statusReserve, int32_t gameW, int32_t gameH)
{
    gameW = std::max(gameW, 1);
    gameH = std::max(gameH, 1);
    int32_t h = std::max(ch - statusReserve, 1);
    // Whole factors only, and at least 1: a client 500 wide shows a 640 wide game unscaled with an
    // offset of -70.
    int32_t n = std::max(1, std::min(cw / gameW, h / gameH));
    return centred(cw, h, gameW, gameH, n);
}

DisplayGeometry fullScreenFit(int32_t screenW, int32_t screenH, int32_t gameW, int32_t gameH, int32_t fitMode,
    bool minimised, const DisplayGeometry& current)
{
    gameW = std::max(gameW, 1);
    gameH = std::max(gameH, 1);
    double sx = static_cast<double>(screenW) / gameW;
    double sy = static_cast<double>(screenH) / gameH;
    double s = std::min(sx, sy);
    // Minimised overrides everything, and a screen narrower than the game forces the proportional
    // fit.
    int mode = minimised ? 0 : screenW < gameW ? 1 : fitMode;
    switch (mode) {
    case 0:
        return {gameW, gameH, 1.0, 1.0, (screenW - gameW) / 2, (screenH - gameH) / 2};
    case 1:
        return centred(screenW, screenH, gameW, gameH, s);
    case 2:
    case 3: {
        // Only the height is stretched: 1024 x 576 in mode 2 becomes 748 high.
        double m = mode == 3 ? sy : gameW == 1024 ? 1.3 : 1.2;
        int32_t h = static_cast<int32_t>(std::floor(gameH * m));
        return {gameW, h, 1.0, m, (screenW - gameW) / 2, (screenH - h) / 2};
    }
    case 4: {
        int32_t h = static_cast<int32_t>(std::floor(gameH * sy));
        return {gameW, h, 1.05, sy, 0, (gameH - h) / 2};
    }
    default:
        return current;
    }
}

int aspectClass(int32_t width, int32_t height)
{
    // Width per 100 of height: 640 x 480 gives 133 (class 0), 1280 x 800 gives 160 (class 1), 1920
    // x 1080 gives 177 (class 2).
    int64_t r = height > 0 ? int64_t(width) * 100 / height : 0;
    return r <= 135 ? 0 : r < 175 ? 1 : 2;
}

std::optional<ScreenSize> searchDisplayMode(
    std::span<const DisplayMode> modes, int32_t wantW, int32_t wantH, int aspectPreference)
{
    // Classes to try for each preference; -1 ends the row, so preference 0 never leaves class 0.
    static constexpr int kOrder[3][3] = {{0, -1, -1}, {1, 2, 0}, {2, 1, 0}};
    const int* order = kOrder[std::clamp(aspectPreference, 0, 2)];
    for (int k = 0; k < 3 && order[k] >= 0; ++k) {
        // A mode is kept when neither side exceeds the best so far.
        std::optional<ScreenSize> best;
        for (const DisplayMode& m : modes) {
            if (m.bits <= 14 || aspectClass(m.width, m.height) != order[k] || m.width < wantW || m.height < wantH)
                continue;
            // A mode smaller on one side but larger on the other does not replace the best, so the
            // list's order can matter.
            if (!best || (m.width <= best->width && m.height <= best->height))
                best = ScreenSize {m.width, m.height};
        }
        if (best)
            return best;
    }
    return std::nullopt;
}

ScreenSize fullScreenSize(
    std::span<const DisplayMode> modes, int32_t gameW, int32_t gameH, int aspectPreference, int shrinkMode)
{
    if (auto found = searchDisplayMode(modes, gameW, gameH, aspectPreference))
        return *found;
    if (shrinkMode == 1)
        if (auto found = searchDisplayMode(modes, 1024, 576, aspectPreference))
            return *found;
    if (shrinkMode == 2)
        if (auto found = searchDisplayMode(modes, 800, 450, aspectPreference))
            return *found;
    return {gameW, gameH};
}

int shrinkModeFor(int32_t gameW, int32_t desktopW, int32_t stored)
{
    if (gameW < 1280)
        return 0;
    int mode = std::clamp(stored, 0, 2);
    if (desktopW < 1280)
        mode = std::max(mode, 1);
    // A desktop of exactly 1024 has no room for a 1024 x 576 picture beside
    // its panels either, so it takes the smallest size too.
    if (desktopW <= 1024)
        mode = std::max(mode, 2);
    return mode;
}

} // namespace quoril::graphics
