// One text style and pen: the record of the fontout pen stack and of the
// console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quoril::text {

struct FontState {
    static constexpr size_t kMaxFaceBytes = 31; // the face field holds 32 bytes with its terminator

    std::string face;        // CP932; the default is "ＭＳ ゴシック"
    int32_t proportional = 0; // asks for a variable-pitch font
    int32_t mincho = 0;       // the face name contains "明朝": thin strokes are drawn twice
    int32_t height = 20;      // glyph cell height in pixels
    int32_t width = 10;       // half-width character width; full-width glyphs are twice this
    int32_t linePitch = 25;
    int32_t colour = 0xFFFFFF; // 0x00BBGGRR
    // Bits 24-30 select a shadow or outline mode, bits 0-23 its colour; -1 none.
    int32_t decoration = -1;
    int32_t noWaits = 0; // console only: timed waits are ignored
    int32_t speed = -1;  // console only: text speed of the page, -1 for the user's setting
    int32_t page = 0;    // output page handle
    int32_t x = 0;
    int32_t y = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t areaWidth = 640;
    int32_t areaHeight = 480;
    int32_t indent = 0;      // console only: hanging indent added to left at line starts
    int32_t cacheUsable = 0; // the glyph cache matches this face and size

    // Sets the face (cut to 31 bytes on a character boundary) and its
    // mincho flag.
    void setFace(std::string_view name);

    // The record every new FontState copies.
    static const FontState& defaults();
};

// Glyph cells above this many pixels are refused: the four-times work
// bitmap of such a font alone would take hundreds of megabytes, and the
// glyph cache keeps advances in a byte.
inline constexpr int32_t kMaxFontPixels = 512;
constexpr bool fontSizeInRange(int32_t height, int32_t width)
{
    return height >= 1 && height <= kMaxFontPixels && width >= 1 && width <= kMaxFontPixels;
}

// True when the CP932 face name contains "明朝".
bool isMinchoFace(std::string_view face);

} // namespace quoril::text
