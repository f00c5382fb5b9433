// libFuzzer target: the ".rc8" reader (8-bit pictures), and the header reader
// the size queries use.
#include "graphics/own_picture_decoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace quoril::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    PageList pages;
    PictureKey key;
    OwnDecodeResult r = decodeOwnPicture(bytes, OwnKind::Indexed, pages, key);
    if (r.page) {
        if (!r.page->is8bit || r.page->width != r.header.width || r.page->height != r.header.height)
            __builtin_trap();
        // Every pixel was written: reading them all must be defined.
        uint32_t sum = 0;
        for (int32_t y = 0; y < r.page->height; ++y)
            for (int32_t x = 0; x < r.page->width; ++x)
                sum += pixelColour(*r.page, x, y);
        (void)sum;
    } else if (r.error.empty() || pages.size() != 0) {
        __builtin_trap();
    }
    int32_t w, h;
    readOwnSize(bytes, w, h);
    return 0;
}
