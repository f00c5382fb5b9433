// libFuzzer target: the ".rct" reader (true colour, scrambled, difference)
// with a fixed key, and the difference rule against a small base.
#include "graphics/own_picture_decoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace quoril::graphics;

// Decodes the input as a true-colour picture under a key that never varies, so a given input
// repeats its result, then reads each pixel and applies the page as a difference to a small base.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    PageList pages;
    PictureKey key;
    KeyTable table;
    // The product wraps modulo 2^32: entry 2 is 0x3C6EF362.
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = i * 0x9E3779B1u;
    key.setTable(table);
    key.setKey("fuzz");
    OwnDecodeResult r = decodeOwnPicture(bytes, OwnKind::TrueColour, pages, key);
    if (r.page) {
        if (r.page->is8bit || r.page->width != r.header.width || r.page->height != r.header.height)
            __builtin_trap();
        uint32_t sum = 0;
        for (int32_t y = 0; y < r.page->height; ++y)
            for (int32_t x = 0; x < r.page->width; ++x)
                sum += pixelColour(*r.page, x, y);
        (void)sum;
        // The base stays 5 by 3 whatever size was decoded, so applyDifference also meets pages of
        // unequal size.
        Page* base = pages.create(5, 3, false);
        applyDifference(*r.page, *base);
    } else if (r.error.empty() || pages.size() != 0) {
        __builtin_trap();
    }
    return 0;
}
