// Writing the engine's own picture formats: a real LZ compressor over the
// neighbour tables, so that game makers can convert their pictures.
#pragma once

#include "graphics/page.h"
#include "graphics/picture_key.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quoril::graphics {

struct OwnEncodeOptions {
    // For true colour: the base picture's file name (CP932, with extension),
    // which makes a difference picture, and optionally its page: pixels
    // equal to the base at the same place are then stored as the reserved
    // pure red. Without the page the pixels are written as they are.
    std::string baseName;
    const Page* base = nullptr;
    // Scrambles with this key (the key block must be set already).
    const PictureKey* scramble = nullptr;
};

struct OwnEncodeResult {
    std::vector<uint8_t> bytes; // empty on failure
    std::string error;
};

// An 8-bit page becomes "六丁8_00" with its palette; a 24-bit page becomes
// "六丁TC00", "六丁TS00", "六丁TC01" or "六丁TS01" by the options. A difference
// picture cannot keep a pure red pixel where the base differs; that is an
// error, as is a base that is not 24-bit or a base name too long.
OwnEncodeResult encodeOwnPicture(const Page& page, const OwnEncodeOptions& options = {});

// The LZ commands for packed pixels (the first pixel as a literal, then
// commands); the decoder gives the same pixels back.
std::vector<uint8_t> encodeOwnPixels(const uint8_t* pixels, int32_t width, int32_t height, int pixelBytes);

} // namespace quoril::graphics
