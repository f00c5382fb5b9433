// libFuzzer target: the PNG reader and its size query.
#include "graphics/png_decoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace quoril::graphics;

// Decodes the input as a PNG and traps if a success carries a mismatched alpha page, or a refusal
// lacks an error text or leaves pages in the list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    PageList pages;
    DecodedPicture d = decodePng(bytes, pages);
    if (d.ok()) {
        // The sum is discarded; it forces a read of each pixel, which a sanitizer build can check.
        uint32_t sum = 0;
        for (int32_t y = 0; y < d.colour->height; ++y)
            for (int32_t x = 0; x < d.colour->width; ++x)
                sum += pixelColour(*d.colour, x, y);
        (void)sum;
        if (d.alpha && (!d.alpha->is8bit || d.alpha->width != d.colour->width || d.alpha->height != d.colour->height))
            __builtin_trap();
    } else if (d.error.empty() || pages.size() != 0) {
        // A refused file leaves no page behind.
        __builtin_trap();
    }
    int32_t w, h;
    // Refused input gets here too.
    readPngSize(bytes, w, h);
    return 0;
}
