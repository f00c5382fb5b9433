// PNG pictures through libpng: every bit depth and colour type, interlaced
// or not, with transparency giving an alpha page.
#pragma once

#include "graphics/decoded_picture.h"
#include "graphics/page_list.h"

#include <cstdint>
#include <span>

namespace quoril::graphics {

struct PngOptions {
    // Palette pictures become 8-bit pages with their palette instead of
    // 24-bit pages (the picture tool's 8-bit encoder wants the indices).
    bool keepPalette = false;
};

// Colour pages are 24-bit (grey g as (g, g, g), palette indices as their
// colour; 16-bit samples rounded to 8 bits). The alpha page holds 255 - alpha
// from an alpha channel or a transparency chunk.
DecodedPicture decodePng(std::span<const uint8_t> file, PageList& pages, const PngOptions& options = {});

// The size from the header alone; false when the bytes are no PNG header.
bool readPngSize(std::span<const uint8_t> file, int32_t& width, int32_t& height);

} // namespace quoril::graphics
