// Box fills and the colour effects.
#include "graphics/box_fills.h"

#include <algorithm>
#include <cstring>

namespace quoril::graphics {

namespace {

// The colour's channels in pixel byte order: blue, green, red.
struct Channels {
    // Indexed like the bytes of a pixel, so v[k] goes with p[k]: 0x00FF8000 gives 255, 128, 0.
    int v[3];
    explicit Channels(uint32_t c) : v {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)} {}
};

// Calls f with a pointer to the three bytes of each pixel, to be changed in place. The rectangle
// is not checked here, so it must already lie inside the page.
template <typename F>
void eachPixel24(Page& page, const Rect& r, F f)
{
    for (int32_t y = 0; y < r.h; ++y) {
        uint8_t* p = page.at(r.x, r.y + y);
        for (int32_t x = 0; x < r.w; ++x, p += 3)
            f(p);
    }
}

} // namespace

void boxFill(Page& page, Rect r, uint32_t colour)
{
    if (page.is8bit) {
        for (int32_t y = 0; y < r.h; ++y)
            std::memset(page.at(r.x, r.y + y), static_cast<int>(colour & 0xFF), static_cast<size_t>(r.w));
        return;
    }
    // One row is painted, the others are copies of it.
    Channels c(colour);
    // The copies below read from this row, so it must be complete before they start.
    uint8_t* first = page.at(r.x, r.y);
    for (int32_t x = 0; x < r.w; ++x)
        for (int k = 0; k < 3; ++k)
            first[3 * x + k] = static_cast<uint8_t>(c.v[k]);
    for (int32_t y = 1; y < r.h; ++y)
        std::memcpy(page.at(r.x, r.y + y), first, static_cast<size_t>(r.w) * 3);
}

void extBoxFill(Page& page, Rect r, int32_t colour, int32_t t)
{
    // The sum is made in 64 bits so that the largest t does not overflow. At w = 1 the result is
    // the colour itself, (256 * c + d) >> 8 = c; at w = 256 the pixel stays as it was.
    const int64_t w = std::clamp<int64_t>(int64_t(t) + 1, 1, 256);
    if (page.is8bit) {
        for (int32_t y = 0; y < r.h; ++y) {
            uint8_t* p = page.at(r.x, r.y + y);
            // The colour may be far outside a byte, so the product is made in 64 bits and only the
            // low byte of the result is kept.
            for (int32_t x = 0; x < r.w; ++x)
                p[x] = static_cast<uint8_t>((w * p[x] + (257 - w) * int64_t(colour)) >> 8);
        }
        return;
    }
    Channels c(static_cast<uint32_t>(colour));
    eachPixel24(page, r, [&](uint8_t* p) {
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(((257 - w) * c.v[k] + w * p[k]) >> 8);
    });
}

void mulBoxFill(Page& page, Rect r, uint32_t colour)
{
    if (page.is8bit)
        return;
    Channels c(colour);
    eachPixel24(page, r, [&](uint8_t* p) {
        // Adding 1 makes a component of 255 leave the channel unchanged (p * 256 >> 8), while 0
        // turns it black.
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>((p[k] * (c.v[k] + 1)) >> 8);
    });
}

void overlayBoxFill(Page& page, Rect r, uint32_t colour)
{
    if (page.is8bit)
        return;
    Channels c(colour);
    eachPixel24(page, r, [&](uint8_t* p) {
        for (int k = 0; k < 3; ++k) {
            int d = p[k], f = c.v[k];
            // Both branches stay within a byte. With d = 200 and f = 100, d * f / 255 truncates to
            // 78 and the result is 2 * 222 - 255 = 189.
            p[k] = static_cast<uint8_t>(d < 128 ? 2 * d * f / 255 : 2 * (d + f - d * f / 255) - 255);
        }
    });
}

void reverseBox(Page& page, Rect r)
{
    if (page.is8bit)
        return;
    for (int32_t y = 0; y < r.h; ++y) {
        uint8_t* p = page.at(r.x, r.y + y);
        for (int32_t i = 0; i < r.w * 3; ++i)
            p[i] = static_cast<uint8_t>(255 - p[i]);
    }
}

// The rectangle counts only for 24-bit pages; strength is ignored unless hasStrength is set.
void sepia(Page& page, Rect r, uint32_t dark, uint32_t light, bool hasStrength, int32_t strength)
{
    Channels a(dark), b(light);
    const int k = std::clamp(strength, 0, 255);
    // Blue, green, red in, toned and (with a strength) mixed back in place.
    auto tone = [&](uint8_t& blue, uint8_t& green, uint8_t& red) {
        // w runs from 1 for black to 1786 for white, and u + w is 2049, so white stops short of
        // the full light colour. It is taken before the channels are written, because out points
        // at the same bytes.
        int w = blue + 4 * green + 2 * red + 1;
        int u = 2049 - w;
        uint8_t* out[3] = {&blue, &green, &red};
        int toned[3];
        for (int c = 0; c < 3; ++c)
            toned[c] = (u * a.v[c] + w * b.v[c]) >> 11;
        // At k = 255 this gives (256 * old + toned) / 256 = old, and at k = 0 it gives the toned
        // value exactly.
        for (int c = 0; c < 3; ++c)
            *out[c] = static_cast<uint8_t>(hasStrength ? ((k + 1) * *out[c] + (256 - k) * toned[c]) / 256 : toned[c]);
    };
    if (page.is8bit) {
        // Toning the palette recolours the whole page, whatever the rectangle; the index bytes
        // stay as they are.
        for (PaletteEntry& e : *page.palette)
            tone(e.blue, e.green, e.red);
        return;
    }
    eachPixel24(page, r, [&](uint8_t* p) { tone(p[0], p[1], p[2]); });
}

} // namespace quoril::graphics
