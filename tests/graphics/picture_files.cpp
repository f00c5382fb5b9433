// Test picture writers over libpng and libjpeg, and a byte-built BMP.
#include "picture_files.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

namespace quoril::testing {

namespace {

// Builds picture files in memory, so tests need no stored samples. PNG and JPEG go through the
// libraries' own writers, with output redirected from a file to memory: libpng hands each piece to
// a callback that appends it to the result vector, and libjpeg fills a buffer that is copied out
// at the end. BMP is assembled field by field with the little-endian helpers.
void append(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// With a null flush callback libpng would fall back to its stdio flush, which treats the io
// pointer as a FILE; here it is a vector.
void flushNothing(png_structp) {}

void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

} // namespace

std::vector<uint8_t> makePng(const PngSpec& recipe)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, flushNothing);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colourType,
        recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < recipe.palette.size(); i += 3)
        palette.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 colour {};
    // Alpha values per palette index win over a single transparent colour when a recipe sets both.
    if (!recipe.transparentIndex.empty()) {
        png_set_tRNS(
            png, info, recipe.transparentIndex.data(), static_cast<int>(recipe.transparentIndex.size()), nullptr);
    } else if (recipe.transparentColour) {
        colour.gray = recipe.trnsGrey;
        colour.red = recipe.trnsRed;
        colour.green = recipe.trnsGreen;
        colour.blue = recipe.trnsBlue;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    // libpng wants one pointer per row. They point into recipe.rows, which must hold height *
    // rowBytes bytes; nothing checks this.
    std::vector<png_bytep> rows(recipe.height);
    for (int y = 0; y < recipe.height; ++y)
        rows[y] = const_cast<png_bytep>(recipe.rows.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> makeBmp(int width, int height, int bits, const std::vector<uint8_t>& pixels,
    const std::vector<uint8_t>& palette, bool topDown)
{
    int bpp = bits / 8;
    // BMP rows are padded to a multiple of four bytes: width 5 at 24 bits needs 15 bytes and takes
    // 16.
    size_t rowBytes = (size_t(width) * bpp + 3) / 4 * 4;
    size_t tableBytes = bits == 8 ? palette.size() : 0;
    size_t offset = 14 + 40 + tableBytes;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    put32(v, uint32_t(offset + rowBytes * height));
    put32(v, 0);
    put32(v, uint32_t(offset));
    put32(v, 40);
    put32(v, uint32_t(width));
    // A negative height marks the rows as stored top row first.
    put32(v, uint32_t(topDown ? -height : height));
    put16(v, 1);
    put16(v, uint16_t(bits));
    put32(v, 0);
    put32(v, uint32_t(rowBytes * height));
    put32(v, 2835);
    put32(v, 2835);
    put32(v, uint32_t(tableBytes / 4));
    put32(v, 0);
    v.insert(v.end(), palette.begin(), palette.begin() + tableBytes);
    for (int r = 0; r < height; ++r) {
        // The caller's pixels start with the top row in both cases; for a bottom-up file of height
        // 3 the rows are written 2, 1, 0.
        int y = topDown ? r : height - 1 - r;
        const uint8_t* row = pixels.data() + size_t(y) * width * bpp;
        v.insert(v.end(), row, row + size_t(width) * bpp);
        v.resize(v.size() + rowBytes - size_t(width) * bpp, 0);
    }
    return v;
}

std::vector<uint8_t> makeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate the memory itself, and the caller has to
    // free it.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    // The input colour space must be set before jpeg_set_defaults, which derives the file's colour
    // space from it.
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The buffer and size are final only after jpeg_finish_compress, so the copy has to follow it.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

} // namespace quoril::testing
