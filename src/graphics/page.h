// The page record: an off-screen picture in plain memory, 24-bit
// blue-green-red or 8-bit indexed with a palette, rows top first, each row
// padded to a multiple of four bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quoril::graphics {

// One palette entry in the order the pixel memory of a bitmap keeps it.
struct PaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;

    bool operator==(const PaletteEntry&) const = default;
};
using Palette = std::array<PaletteEntry, 256>;

// How sprites showing the page are composed onto their target.
enum DrawMode : int32_t {
    kDrawNormal = 0,
    kDrawAdditive = 1,
    kDrawMultiplicative = 3,
    kDrawLighten = 4,
};

// Bytes per row: the row's byte count rounded up to a multiple of 4.
constexpr int64_t strideFor(int64_t width, bool is8bit) { return ((is8bit ? width : width * 3) + 3) / 4 * 4; }

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};

// Pages are created and released only by the PageList, which owns them and
// answers which handles are live. Script colours are 0x00BBGGRR; an alpha
// page holds transparency, 0 opaque to 255 invisible.
struct Page {
    int32_t width = 1;
    int32_t height = 1;
    int32_t stride = 4;
    // Belongs to the system: survives releases that scripts ask for.
    bool kept = false;
    bool is8bit = false;
    // The alpha page was made together with this page and goes with it.
    bool ownsAlpha = false;
    int32_t drawMode = kDrawNormal;
    Page* alphaPage = nullptr;
    // The 256 entries of an 8-bit page; none for a 24-bit page.
    std::unique_ptr<Palette> palette;
    // First byte of the top row.
    uint8_t* bits = nullptr;
    // The script-visible handle, unique among the live pages.
    int32_t handle = 0;
    // Links of the live list, newest first.
    Page* prev = nullptr;
    Page* next = nullptr;

    std::unique_ptr<uint8_t, FreeBytes> memory;

    int bytesPerPixel() const { return is8bit ? 1 : 3; }
    size_t byteCount() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
    uint8_t* row(int32_t y) { return bits + static_cast<ptrdiff_t>(y) * stride; }
    const uint8_t* row(int32_t y) const { return bits + static_cast<ptrdiff_t>(y) * stride; }
    uint8_t* at(int32_t x, int32_t y) { return row(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel(); }
    const uint8_t* at(int32_t x, int32_t y) const { return row(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel(); }
};

// The grey ramp a new 8-bit page gets: entry i is (i, i, i).
void setGreyPalette(Palette& palette);

// Colour integers (0x00BBGGRR) and pixels.
inline uint32_t colourOf(uint8_t blue, uint8_t green, uint8_t red)
{
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}
inline uint32_t colourOf(const PaletteEntry& e) { return colourOf(e.blue, e.green, e.red); }
// The colour of pixel (x, y), through the palette for an 8-bit page.
uint32_t pixelColour(const Page& page, int32_t x, int32_t y);

} // namespace quoril::graphics
