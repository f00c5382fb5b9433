// JPEG pictures through libjpeg (IJG version 62 interface): colour and grey
// files become 24-bit pages with the library's default accurate settings.
#pragma once

#include "graphics/decoded_picture.h"
#include "graphics/page_list.h"

#include <cstdint>
#include <span>

namespace quoril::graphics {

// A file the library refuses gives no page and the library's message; the
// library's fatal errors return here instead of ending the program.
DecodedPicture decodeJpeg(std::span<const uint8_t> file, PageList& pages);

// The size from the header alone.
bool readJpegSize(std::span<const uint8_t> file, int32_t& width, int32_t& height);

} // namespace quoril::graphics
