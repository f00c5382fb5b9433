// libpng reading from memory. The library reports errors by a long jump out
// of its own frames; everything that must be cleaned up lives in one record
// made before the jump target.
#include "graphics/png_decoder.h"

#include "graphics/own_picture_format.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace quoril::graphics {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct MemoryInput {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

// libpng calls this for each piece it wants and expects exactly that many bytes. The offset never
// passes the end, so the subtraction cannot wrap, and a short file ends in png_error, which does
// not return.
void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (in->bytes.size() - in->offset < length)
        png_error(png, "file cut short");
    std::memcpy(out, in->bytes.data() + in->offset, length);
    in->offset += length;
}

struct ErrorText {
    char text[128] = {};
};

// libpng requires its error handler not to return. The message is copied first, cut to 127
// characters, because decodePng reads it after the jump.
[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    if (auto* e = static_cast<ErrorText*>(png_get_error_ptr(png)))
        std::snprintf(e->text, sizeof e->text, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything one decode owns, so the jump target can release it.
struct Decode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Page* colour = nullptr;
    Page* alpha = nullptr;
    std::vector<uint8_t> buffer;
    std::vector<png_bytep> rows;
    // libpng holds pointers to these two members, so a Decode must stay where it was made while
    // its read structure lives.
    ErrorText error;
    MemoryInput input;

    // Frees libpng's structures but not the pages: on success they have passed to the result, on
    // failure decodePng's jump target has released them.
    ~Decode()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

bool hasPngSignature(std::span<const uint8_t> file)
{
    return file.size() >= 8 && std::memcmp(file.data(), kPngSignature, 8) == 0;
}

// Reads the picture once the header is in: sets the transformations, makes
// the pages and reads every row (libpng places interlaced passes itself).
void readPicture(Decode& d, PageList& pages, const PngOptions& options, DecodedPicture& out)
{
    png_structp png = d.png;
    png_infop info = d.info;
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int colourType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    if (width < 1 || height < 1 || width > uint32_t(kMaxPictureSide) || height > uint32_t(kMaxPictureSide) ||
        int64_t(width) * height > kMaxPicturePixels) {
        // The code is set before the jump because decodePng fills in 7 only where it is still 0.
        out.code = 7;
        png_error(png, "picture size out of range");
    }
    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    bool indexed = options.keepPalette && colourType == PNG_COLOR_TYPE_PALETTE;

    // Scaling rounds where dropping the low byte would cut: the sample 0x00FF becomes 1, not 0.
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (indexed) {
        // Gives each index a byte of its own; a 4-bit picture otherwise packs two pixels into one
        // byte.
        if (bitDepth < 8)
            png_set_packing(png);
    } else {
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        // A transparency chunk becomes a real fourth channel here, so such pictures take the same
        // path below as those stored with alpha.
        if (hasTransparency)
            png_set_tRNS_to_alpha(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        // Pages store blue first, libpng delivers red first.
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    // Must follow all the transformations and precede the two queries below, which then describe
    // the converted rows instead of those in the file.
    png_read_update_info(png, info);
    size_t channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    if (channels != (indexed ? 1u : 3u) && channels != 4u) {
        out.code = 4;
        png_error(png, "unexpected channel count");
    }

    auto w = static_cast<int32_t>(width);
    auto h = static_cast<int32_t>(height);
    // Each page goes into the record as soon as it exists, before the next libpng call, since an
    // error there jumps straight to the clean-up. Uncleared pages will do because every pixel is
    // written below.
    d.colour = pages.createUncleared(w, h, indexed);
    d.rows.resize(height);
    if (channels == 4) {
        d.alpha = pages.createUncleared(w, h, true);
        // Four-channel rows do not fit a 24-bit page (a width of 5 needs 20 bytes, not 15), so
        // they are read here and split afterwards.
        d.buffer.resize(rowBytes * height);
        for (png_uint_32 y = 0; y < height; ++y)
            d.rows[y] = d.buffer.data() + y * rowBytes;
    } else {
        // Without alpha libpng writes straight into the page, so a row must not exceed the stride
        // or it would run into the next one.
        if (rowBytes > static_cast<size_t>(d.colour->stride))
            png_error(png, "row larger than the page");
        for (png_uint_32 y = 0; y < height; ++y)
            d.rows[y] = d.colour->row(static_cast<int32_t>(y));
    }
    png_read_image(png, d.rows.data());
    png_read_end(png, nullptr);

    if (indexed) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        Palette& p = *d.colour->palette;
        // The file may hold fewer than 256 colours; the remaining entries stay zero.
        p.fill({});
        for (int i = 0; i < count && i < 256; ++i)
            p[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
        if (hasTransparency) {
            png_bytep alphas = nullptr;
            int alphaCount = 0;
            png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
            d.alpha = pages.create(w, h, true);
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* index = d.colour->row(y);
                uint8_t* a = d.alpha->row(y);
                for (int32_t x = 0; x < w; ++x)
                    a[x] = index[x] < alphaCount ? static_cast<uint8_t>(255 - alphas[index[x]]) : 0;
            }
        }
    } else if (channels == 4) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = d.rows[y];
            uint8_t* c = d.colour->row(y);
            uint8_t* a = d.alpha->row(y);
            for (int32_t x = 0; x < w; ++x, s += 4, c += 3) {
                c[0] = s[0];
                c[1] = s[1];
                c[2] = s[2];
                a[x] = static_cast<uint8_t>(255 - s[3]);
            }
        }
    }
}

} // namespace

bool readPngSize(std::span<const uint8_t> file, int32_t& width, int32_t& height)
{
    // Signature, then the IHDR chunk: length, type, width, height.
    if (!hasPngSignature(file) || file.size() < 24 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
        return false;
    // PNG numbers are big-endian: the bytes 00 00 02 80 give 640. The size check above keeps the
    // highest index, 23, inside the file.
    auto be32 = [&file](size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    uint32_t w = be32(16), h = be32(20);
    if (w < 1 || h < 1 || w > uint32_t(kMaxPictureSide) || h > uint32_t(kMaxPictureSide))
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

DecodedPicture decodePng(std::span<const uint8_t> file, PageList& pages, const PngOptions& options)
{
    DecodedPicture out;
    if (!hasPngSignature(file)) {
        out.code = 7;
        out.error = "not a PNG file";
        return out;
    }
    Decode d;
    d.input.bytes = file;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d.error, onError, onWarning);
    if (!d.png) {
        out.code = 2;
        out.error = "read structure not created";
        return out;
    }
    d.info = png_create_info_struct(d.png);
    if (!d.info) {
        out.code = 3;
        out.error = "info structure not created";
        return out;
    }
    // Errors raised by libpng from here on come back to this point with a nonzero value, so it has
    // to precede the first call that reads the file. Pages made so far are released here, and the
    // structures go with the record on return.
    if (setjmp(png_jmpbuf(d.png))) {
        if (d.colour)
            pages.release(d.colour, true);
        if (d.alpha)
            pages.release(d.alpha, true);
        if (out.code == 0)
            out.code = 7;
        out.error = d.error.text[0] ? d.error.text : "library error";
        out.colour = out.alpha = nullptr;
        return out;
    }
    png_set_read_fn(d.png, &d.input, readFromMemory);
    // Oversized sides are already refused while the header is read; readPicture adds the limit on
    // the total number of pixels.
    png_set_user_limits(d.png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(d.png, d.info);
    readPicture(d, pages, options, out);
    out.colour = d.colour;
    out.alpha = d.alpha;
    return out;
}

} // namespace quoril::graphics
