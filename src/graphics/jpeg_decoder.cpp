// libjpeg decompression from memory with an error manager whose fatal-error
// handler jumps back here. Between the jump target and the library calls
// only plain data lives, so the jump skips no destructor.
#include "graphics/jpeg_decoder.h"

#include "graphics/own_picture_format.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace quoril::graphics {

namespace {

// Progressive files may hold any number of scans; a damaged one with
// thousands would take minutes to decode for a picture nobody sees.
constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void onFatal(j_common_ptr info)
{
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, e->text);
    std::longjmp(e->jump, 1);
}

void onMessage(j_common_ptr, int) {}

void onProgress(j_common_ptr info)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxScans) {
        auto* e = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(e->text, sizeof e->text, "more than %d scans", kMaxScans);
        std::longjmp(e->jump, 1);
    }
}

struct Decode {
    jpeg_decompress_struct info;
    ErrorManager error;
    jpeg_progress_mgr progress;
    bool created = false;
    Page* page = nullptr;

    ~Decode()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Sets up the decompressor over the bytes and reads the header; false (with
// the jump already taken care of by the caller) never returns here.
void begin(Decode& d, std::span<const uint8_t> file)
{
    d.info.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = onFatal;
    d.error.base.emit_message = onMessage;
    d.error.text[0] = 0;
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.progress.progress_monitor = onProgress;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, const_cast<unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d.info, TRUE);
}

bool sizeInRange(const jpeg_decompress_struct& info)
{
    return info.image_width >= 1 && info.image_height >= 1 && info.image_width <= uint32_t(kMaxPictureSide) &&
        info.image_height <= uint32_t(kMaxPictureSide) &&
        int64_t(info.image_width) * info.image_height <= kMaxPicturePixels;
}

} // namespace

bool readJpegSize(std::span<const uint8_t> file, int32_t& width, int32_t& height)
{
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8)
        return false;
    Decode d;
    if (setjmp(d.error.jump))
        return false;
    begin(d, file);
    if (!sizeInRange(d.info))
        return false;
    width = static_cast<int32_t>(d.info.image_width);
    height = static_cast<int32_t>(d.info.image_height);
    return true;
}

DecodedPicture decodeJpeg(std::span<const uint8_t> file, PageList& pages)
{
    DecodedPicture out;
    out.code = 7;
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8) {
        out.error = "not a JPEG file";
        return out;
    }
    Decode d;
    if (setjmp(d.error.jump)) {
        if (d.page)
            pages.release(d.page, true);
        out.error = d.error.text[0] ? d.error.text : "library error";
        return out;
    }
    begin(d, file);
    if (!sizeInRange(d.info)) {
        std::snprintf(d.error.text, sizeof d.error.text, "picture size out of range");
        std::longjmp(d.error.jump, 1);
    }
    // Grey files are widened to three equal channels by the library; the
    // extended colour space gives blue-green-red rows straight away.
#ifdef JCS_EXTENSIONS
    d.info.out_color_space = JCS_EXT_BGR;
    const bool swap = false;
#else
    d.info.out_color_space = JCS_RGB;
    const bool swap = true;
#endif
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3) {
        std::snprintf(d.error.text, sizeof d.error.text, "unexpected component count");
        std::longjmp(d.error.jump, 1);
    }
    d.page = pages.createUncleared(
        static_cast<int32_t>(d.info.output_width), static_cast<int32_t>(d.info.output_height), false);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = d.page->row(static_cast<int32_t>(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    if (swap) {
        for (int32_t y = 0; y < d.page->height; ++y) {
            uint8_t* p = d.page->row(y);
            for (int32_t x = 0; x < d.page->width; ++x, p += 3)
                std::swap(p[0], p[2]);
        }
    }
    jpeg_finish_decompress(&d.info);
    out.colour = d.page;
    out.code = 0;
    return out;
}

} // namespace quoril::graphics
