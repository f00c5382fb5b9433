// What a library decoder (PNG, BMP, JPEG) gives: the colour page and, when
// the file carries transparency, its alpha page; or why there is none.
#pragma once

#include "graphics/page.h"

#include <string>

namespace quoril::graphics {

struct DecodedPicture {
    // New pages that are not kept, owned by the caller; nullptr when the file
    // cannot be decoded.
    Page* colour = nullptr;
    Page* alpha = nullptr;
    // The PNG reader's result code (0 success, 2 and 3 library structures
    // not created, 4 colour type, 5 bit depth, 6 interlace method, 7 library
    // error); other readers give 0 or 7.
    int code = 0;
    std::string error;

    bool ok() const { return colour != nullptr; }
};

} // namespace quoril::graphics
