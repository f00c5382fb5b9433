// Decoding the engine's own picture formats into pages.
#pragma once

#include "graphics/own_picture_format.h"
#include "graphics/page_list.h"
#include "graphics/picture_key.h"

#include <span>
#include <string>

namespace quoril::graphics {

struct OwnDecodeResult {
    // A new page that is not kept, or nullptr when the file is not a picture
    // of the wanted kind or is damaged (`error` says what and where).
    Page* page = nullptr;
    OwnHeader header;
    // The base picture's name for a difference picture, else empty.
    std::string baseName;
    // Why there is no page: "offset N: what" (offsets within the file).
    std::string error;
    // A scrambled picture whose check mark did not match: `page` is black.
    bool wrongKey = false;
};

enum class OwnKind { Any, Indexed, TrueColour };

// Decodes a whole file. `kind` says which decoder runs: the indexed one takes
// only "六丁8_00", the true-colour one only the four "六丁T" signatures.
// Damaged data (a reference before the first pixel or to the pixel being
// written, a run past the end of the data, data that ends before the
// picture is complete) gives no page; runs past the end of the picture stop
// there.
OwnDecodeResult decodeOwnPicture(std::span<const uint8_t> file, OwnKind kind, PageList& pages, const PictureKey& key);

// The LZ commands alone, into width x height packed pixels of `pixelBytes`
// (1 or 3) bytes at `out`; the number of data bytes used, or what is wrong
// with damaged data and where (offsets within the data).
base::ParseResult<size_t> decodeOwnPixels(
    std::span<const uint8_t> data, uint8_t* out, int32_t width, int32_t height, int pixelBytes);

} // namespace quoril::graphics

namespace quoril::graphics {

// The difference rule: every pixel of exactly blue 0, green 0, red 255 takes
// the base picture's pixel at the same place. Only a 24-bit base counts, and
// only pixels that lie inside it.
void applyDifference(Page& picture, const Page& base);

} // namespace quoril::graphics
