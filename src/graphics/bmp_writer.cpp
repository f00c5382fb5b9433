// The BMP writer of the screen capture.
#include "graphics/bmp_writer.h"

#include "graphics/clip.h"

namespace quoril::graphics {

std::vector<uint8_t> encodeBmp(const Page& page, const Rect& part)
{
    Rect r = part;
    if (page.is8bit || !clipRect(page, r))
        return {};
    // Rows of widths that are not a multiple of four bytes are padded, as
    // every reader of the format expects; for the usual game widths the
    // padding is empty.
    const uint32_t stride = (uint32_t(r.w) * 3 + 3) / 4 * 4;
    const uint32_t pixels = stride * uint32_t(r.h);
    std::vector<uint8_t> out;
    out.reserve(54 + pixels + 2);
    auto u16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(54 + pixels + 2);
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(r.w));
    u32(uint32_t(r.h));
    u16(1);
    u16(24);
    u32(0);
    u32(pixels);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    for (int32_t y = r.y + r.h - 1; y >= r.y; --y) {
        const uint8_t* row = page.at(r.x, y);
        out.insert(out.end(), row, row + size_t(r.w) * 3);
        out.resize(out.size() + (stride - uint32_t(r.w) * 3), 0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

} // namespace quoril::graphics
