// The checks shared by the fuzz targets of the library picture readers
// (PNG, BMP, JPEG): a decoded picture is read whole, an alpha page matches
// its colour page, and a refused file leaves no page behind.
#pragma once

#include "graphics/decoded_picture.h"
#include "graphics/page_list.h"

#include <cstdint>
#include <span>

namespace quoril::graphics {

template <typename Decode, typename ReadSize>
void fuzzLibraryReader(std::span<const uint8_t> bytes, Decode decode, ReadSize readSize)
{
    PageList pages;
    DecodedPicture d = decode(bytes, pages);
    if (d.ok()) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < d.colour->height; ++y)
            for (int32_t x = 0; x < d.colour->width; ++x)
                sum += pixelColour(*d.colour, x, y);
        (void)sum;
        if (d.alpha && (!d.alpha->is8bit || d.alpha->width != d.colour->width || d.alpha->height != d.colour->height))
            __builtin_trap();
    } else if (d.error.empty() || pages.size() != 0) {
        __builtin_trap();
    }
    int32_t w, h;
    readSize(bytes, w, h);
}

} // namespace quoril::graphics
