// The copy kernels: row order, palette expansion and the per-pixel formulas.
#include "graphics/blend_kernels.h"

#include "graphics/blend_rows.h"
#include "graphics/row_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace quoril::graphics {

namespace {

// The palette as packed blue-green-red triples, for 8->24 copies.
using Triples = std::array<uint8_t, 768>;
// Stores the entries in the byte order of a 24-bit pixel, so that expanding an index is one
// three-byte copy. The page must have a palette, as it is dereferenced untested; the callers here
// ask only for 8-bit sources.
Triples paletteTriples(const Page& page)
{
    Triples t {};
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = (*page.palette)[i];
        t[3 * i] = e.blue;
        t[3 * i + 1] = e.green;
        t[3 * i + 2] = e.red;
    }
    return t;
}

// Index 2, for example, takes bytes 6 to 8 of the triples. The output needs room for 3 * n bytes.
void expandRow(const uint8_t* indices, const Triples& colours, uint8_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(out + 3 * i, &colours[3 * indices[i]], 3);
}

int32_t clampByte(int32_t v) { return std::clamp(v, 0, 255); }

// Applies a per-channel formula f(d, s) over a 24->24 pair.
template <typename F>
void eachChannel(const Page& src, Rect s, Page& dst, Rect d, F f)
{
    if (src.is8bit || dst.is8bit)
        return;
    // The formula runs per byte, not per pixel, since the three channels are treated alike.
    size_t n = static_cast<size_t>(s.w) * 3;
    eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t) {
        for (size_t i = 0; i < n; ++i)
            dp[i] = static_cast<uint8_t>(f(dp[i], sp[i]));
    });
}

} // namespace

void plainCopy(const Page& src, Rect s, Page& dst, Rect d)
{
    if (!src.is8bit && dst.is8bit)
        return;
    if (src.is8bit && !dst.is8bit) {
        Triples colours = paletteTriples(src);
        eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t) { expandRow(sp, colours, dp, s.w); });
        return;
    }
    // Both pages have the same depth from here on, so one byte count serves source and
    // destination.
    size_t n = static_cast<size_t>(s.w) * src.bytesPerPixel();
    // memmove, because the two rows may overlap when source and destination are one page.
    eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t) { std::memmove(dp, sp, n); });
}

void translucentCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t)
{
    if (!src.is8bit && dst.is8bit)
        return;
    // Clamping comes before the test below, so 300 also counts as invisible and the weight 256 - t
    // stays within 1..256.
    t = clampByte(t);
    if (t == 255)
        return;
    auto row = rowKernels().translucentRow;
    if (src.is8bit && !dst.is8bit) {
        Triples colours = paletteTriples(src);
        // One buffer serves all rows, as each is blended before the next is expanded.
        std::vector<uint8_t> expanded(static_cast<size_t>(s.w) * 3);
        eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t) {
            expandRow(sp, colours, expanded.data(), s.w);
            row(expanded.data(), dp, expanded.size(), t);
        });
        return;
    }
    size_t n = static_cast<size_t>(s.w) * src.bytesPerPixel();
    eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t) { row(sp, dp, n, t); });
}

void alphaCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t)
{
    if (src.alphaPage)
        alphaCopyThrough(src, *src.alphaPage, s, dst, d, t);
}

void alphaCopyThrough(const Page& src, const Page& alpha, Rect s, Page& dst, Rect d, int32_t t)
{
    // The alpha page is read at the source's coordinates, so it has to reach the right and bottom
    // edges of s.
    if (dst.is8bit || t >= 255 || !alpha.is8bit || alpha.width < s.x + s.w || alpha.height < s.y + s.h)
        return;
    // Only the lower end needs limiting, since 255 and above have already returned.
    t = std::max(t, 0);
    Page* dstAlpha = dst.alphaPage;
    auto row = rowKernels().alphaRow24;
    Triples colours {};
    std::vector<uint8_t> expanded;
    if (src.is8bit) {
        colours = paletteTriples(src);
        expanded.resize(static_cast<size_t>(s.w) * 3);
    }
    // The source alpha row is read before the destination alpha row is
    // written, which matters when both pages share one alpha page.
    std::vector<uint8_t> alphaRow(static_cast<size_t>(s.w));
    eachRow(src, s, dst, d, [&](const uint8_t* sp, uint8_t* dp, int32_t i) {
        std::memcpy(alphaRow.data(), alpha.at(s.x, s.y + i), alphaRow.size());
        if (src.is8bit) {
            expandRow(sp, colours, expanded.data(), s.w);
            // From here an 8-bit source looks like a 24-bit one to the row kernel.
            sp = expanded.data();
        }
        row(sp, alphaRow.data(), dp, s.w, t);
        if (dstAlpha) {
            uint8_t* da = dstAlpha->at(d.x, d.y + i);
            // Uses the saved alpha row and leaves t out: a destination alpha of 200 under a source
            // alpha of 127 becomes 200 * 128 >> 8 = 100, and 255 keeps it at 200.
            for (int32_t x = 0; x < s.w; ++x)
                da[x] = static_cast<uint8_t>((da[x] * (alphaRow[x] + 1)) >> 8);
        }
    });
}

void maskFill(const Page& mask, Rect m, Page& dst, Rect d, uint32_t colour)
{
    if (!mask.is8bit || dst.is8bit)
        return;
    // The mask fill is the alpha copy of a one-colour source with t = 0:
    // w = m + 1 leaves the pixel at m >= 254, copies at m <= 1 and blends
    // ((m + 1) * d + (256 - m) * c) >> 8 between, so it runs on the same
    // row kernels.
    std::vector<uint8_t> colourRow(static_cast<size_t>(m.w) * 3);
    for (int32_t x = 0; x < m.w; ++x) {
        // The highest colour byte goes first, matching the pixel order: 0x00FF8000 is stored as
        // FF, 80, 00.
        colourRow[3 * x] = static_cast<uint8_t>(colour >> 16);
        colourRow[3 * x + 1] = static_cast<uint8_t>(colour >> 8);
        colourRow[3 * x + 2] = static_cast<uint8_t>(colour);
    }
    auto row = rowKernels().alphaRow24;
    Page* dstAlpha = dst.alphaPage;
    for (int32_t i = 0; i < m.h; ++i) {
        const uint8_t* mp = mask.at(m.x, m.y + i);
        row(colourRow.data(), mp, dst.at(d.x, d.y + i), m.w, 0);
        if (dstAlpha) {
            uint8_t* da = dstAlpha->at(d.x, d.y + i);
            for (int32_t x = 0; x < m.w; ++x)
                da[x] = static_cast<uint8_t>((da[x] * (mp[x] + 1)) >> 8);
        }
    }
}

void additiveCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t)
{
    if (t >= 255)
        return;
    // Opaque needs its own case: the formula below would scale a source of 100 by 255 / 256 and
    // add only 99.
    if (t <= 0) {
        eachChannel(src, s, dst, d, [](int dv, int sv) { return std::min(255, dv + sv); });
        return;
    }
    eachChannel(src, s, dst, d, [t](int dv, int sv) { return std::min(255, dv + (((255 - t) * sv) >> 8)); });
}

void multiplicativeCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t)
{
    // At t = 255, b is 256 and the destination comes out unchanged, so no early return is needed.
    // At t = 0 with d = 200 and s = 127 the product is 100, and (200 + 255 * 100) >> 8 is 100 too.
    int32_t b = std::clamp(t + 1, 1, 256);
    eachChannel(src, s, dst, d,
        [b](int dv, int sv) { return (b * dv + (256 - b) * ((dv * (sv + 1)) >> 8)) >> 8; });
}

void lightenCopy(const Page& src, Rect s, Page& dst, Rect d, int32_t t)
{
    if (t >= 255)
        return;
    // Catches negative t, which would otherwise give the maximum a weight above 256.
    if (t <= 0) {
        eachChannel(src, s, dst, d, [](int dv, int sv) { return std::max(dv, sv); });
        return;
    }
    // With t = 128, d = 100 and s = 200 this gives (12800 + 25600) >> 8 = 150, halfway to the
    // lighter value.
    eachChannel(src, s, dst, d, [t](int dv, int sv) { return (t * dv + (256 - t) * std::max(dv, sv)) >> 8; });
}

} // namespace quoril::graphics
