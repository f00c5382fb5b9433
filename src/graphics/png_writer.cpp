// RGB PNG output through libpng, into memory.
#include "graphics/png_writer.h"

#include <csetjmp>
#include <png.h>

namespace quoril::graphics {

namespace {

// libpng hands over the file in pieces of varying length, and appending them in order builds it.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// An empty function instead of nullptr, for which libpng would use its own flush and take the
// vector for a FILE.
void noFlush(png_structp) {}

} // namespace

std::vector<uint8_t> encodePng(const Page& page)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(static_cast<size_t>(page.width) * 3);
    // Later libpng errors return here, and the partly written file is dropped. A page without
    // width or height ends here too, as libpng rejects its header.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 8,
        PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < page.height; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            uint32_t c = pixelColour(page, x, y);
            // The lowest byte of the colour is red: 0x332211 is written as 11 22 33.
            row[3 * x] = static_cast<uint8_t>(c);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace quoril::graphics
