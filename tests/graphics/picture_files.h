// Picture files made inside the tests: PNG of any colour type, bit depth
// and interlace, BMP of 8, 24 and 32 bits, JPEG in colour and grey.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quoril::testing {

struct PngSpec {
    int width = 1;
    int height = 1;
    int colourType = 2; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // Samples packed as libpng wants them for the depth (big-endian 16-bit).
    std::vector<uint8_t> rows;             // height rows of the row byte count
    std::vector<uint8_t> palette;          // RGB triples
    std::vector<uint8_t> transparentIndex; // tRNS alpha per palette index
    // tRNS colour for grey (grey) or RGB (red, green, blue), in sample units.
    bool transparentColour = false;
    uint16_t trnsGrey = 0, trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
};

std::vector<uint8_t> makePng(const PngSpec& recipe);

// A bottom-up (or, with topDown, top-down) BMP with a 40-byte header. For 8
// bits `palette` holds BGRx entries; pixels are packed rows without padding
// (1, 3 or 4 bytes a pixel, blue first).
std::vector<uint8_t> makeBmp(int width, int height, int bits, const std::vector<uint8_t>& pixels,
    const std::vector<uint8_t>& palette = {}, bool topDown = false);

// A baseline JPEG of RGB pixels (components 3) or grey ones (components 1).
std::vector<uint8_t> makeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality);

} // namespace quoril::testing
