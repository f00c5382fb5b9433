// Writing a page as a 24-bit uncompressed BMP file (the screen capture).
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <cstdint>
#include <vector>

namespace quoril::graphics {

// The `part` of a 24-bit page (cut to the page) as a BMP file: the 14-byte
// file header, the 40-byte information header with a positive height, the
// rows from the bottom up, each padded to four bytes, then two zero bytes.
// Empty for an 8-bit page or an empty part.
std::vector<uint8_t> encodeBmp(const Page& page, const Rect& part);

} // namespace quoril::graphics
