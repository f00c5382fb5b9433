// Writing a page as an RGB PNG (tools, screenshots, test failures).
#pragma once

#include "graphics/page.h"

#include <cstdint>
#include <vector>

namespace quoril::graphics {

// The page's colours (8-bit pages through their palette) as an 8-bit RGB
// PNG file; empty when the library fails.
std::vector<uint8_t> encodePng(const Page& page);

} // namespace quoril::graphics
