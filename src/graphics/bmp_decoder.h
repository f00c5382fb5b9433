// BMP pictures, read by our own code: 8-bit with its colour table, 24-bit,
// and 32-bit with an alpha page when the alpha bytes are not all zero.
#pragma once

#include "graphics/decoded_picture.h"
#include "graphics/page_list.h"

#include <cstdint>
#include <span>

namespace quoril::graphics {

// Uncompressed files with the 12-byte core header or a 40-byte-and-longer
// header; rows bottom-up for a positive height, top-down for a negative
// one. Other depths and compressed files give no page (`error` says why).
// The alpha page holds 255 - alpha.
DecodedPicture decodeBmp(std::span<const uint8_t> file, PageList& pages);

// The size from the headers alone; false when they are not a BMP's.
bool readBmpSize(std::span<const uint8_t> file, int32_t& width, int32_t& height);

} // namespace quoril::graphics
