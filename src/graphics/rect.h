// A rectangle of one page in pixels: top-left corner and size.
#pragma once

#include <cstdint>

namespace quoril::graphics {

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    bool operator==(const Rect&) const = default;
};

} // namespace quoril::graphics
