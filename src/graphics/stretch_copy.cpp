// The nearest-neighbour stretch: clipping that keeps the scale of the
// rectangles as given, then rows and columns picked by error terms.
#include "graphics/stretch_copy.h"

#include "graphics/clip.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quoril::graphics {

namespace {

// Source index of every destination position along one axis.
std::vector<int32_t> stepTable(int32_t sourceLength, int32_t destinationLength)
{
    std::vector<int32_t> table(static_cast<size_t>(destinationLength));
    if (sourceLength >= destinationLength) {
        // When shrinking, each destination step takes the source index at which the error drops
        // below zero. Starting from half the source length picks near the middle of each span: 4
        // onto 2 gives indices 1 and 3.
        int64_t e = sourceLength / 2;
        int32_t out = 0;
        for (int32_t r = 0; r < sourceLength && out < destinationLength; ++r) {
            e -= destinationLength;
            if (e < 0) {
                table[static_cast<size_t>(out++)] = r;
                e += sourceLength;
            }
        }
        // Unreachable with the error start above; keeps the table defined.
        for (; out < destinationLength; ++out)
            table[static_cast<size_t>(out)] = sourceLength - 1;
    } else {
        // When enlarging, the source index moves on only when the error drops below zero, so
        // indices repeat: 2 onto 4 gives 0, 0, 1, 1.
        int32_t current = 0;
        int64_t e = destinationLength - 1;
        table[0] = 0;
        for (int32_t out = 1; out < destinationLength; ++out) {
            e -= sourceLength;
            if (e < 0) {
                // Holds the index inside the source whatever the error term does.
                current = std::min(current + 1, sourceLength - 1);
                e += destinationLength;
            }
            table[static_cast<size_t>(out)] = current;
        }
    }
    return table;
}

// Steps 3 and 5 of the clipping for one axis: after cutting one side, the
// other side's span shrinks (and moves) in the proportion of the spans.
void follow(int32_t givenStart, int32_t givenLength, int32_t clippedLength, int32_t& otherStart, int32_t& otherLength,
    int32_t otherScaleLength)
{
    if (clippedLength == givenLength || givenLength <= 0)
        return;
    // Only a cut at the low side moves the other start; a cut at the far side merely shortens it.
    // With start -10 and length 100 cut to 90, another side of 200 starting at 0 becomes start 20,
    // length 180.
    if (givenStart < 0)
        otherStart = static_cast<int32_t>(otherStart - int64_t(givenStart) * otherScaleLength / givenLength);
    // Multiplied in 64 bits before dividing, so that the proportion is neither lost to truncation
    // nor overflows.
    otherLength = static_cast<int32_t>(int64_t(clippedLength) * otherLength / givenLength);
}

// Clips the source first and lets the destination follow, then clips the destination and lets the
// source follow back. Cutting either rectangle alone would change the scale of the picture.
bool clipScaled(const Page& src, Rect& s, const Page& dst, Rect& d)
{
    // clipRect changes its rectangle in place, so the size before the cut is kept to work out the
    // proportion.
    const Rect givenS = s;
    if (!clipRect(src, s))
        return false;
    follow(givenS.x, givenS.w, s.w, d.x, d.w, d.w);
    follow(givenS.y, givenS.h, s.h, d.y, d.h, d.h);
    const Rect givenD = d;
    if (!clipRect(dst, d))
        return false;
    // The source follows with its clipped size, not the size given.
    follow(givenD.x, givenD.w, d.w, s.x, s.w, s.w);
    follow(givenD.y, givenD.h, d.h, s.y, s.h, s.h);
    // The proportional cut rounds down and can leave a thin source with no width or height, which
    // counts as nothing to copy.
    return s.w > 0 && s.h > 0 && clipRect(src, s);
}

// Expects rectangles already clipped by clipScaled, as rows and columns are addressed without
// another bounds test. The two step tables are worked out once and shared by all rows.
void stretchPixels(const Page& src, Rect s, Page& dst, Rect d)
{
    const int bpp = dst.bytesPerPixel();
    const bool expand = src.is8bit && !dst.is8bit;
    const std::vector<int32_t> rows = stepTable(s.h, d.h);
    const std::vector<int32_t> columns = stepTable(s.w, d.w);
    // A copy within one page reads each source row before writing.
    std::vector<uint8_t> scratch;
    if (&src == &dst)
        scratch.resize(static_cast<size_t>(src.stride));
    int32_t previous = -1;
    for (int32_t i = 0; i < d.h; ++i) {
        uint8_t* out = dst.at(d.x, d.y + i);
        const int32_t sourceRow = rows[static_cast<size_t>(i)];
        // A repeated source row is copied from the destination row just above, already converted
        // and stretched. Within one page this shortcut is not taken, and the source row is read
        // again.
        if (sourceRow == previous && &src != &dst) {
            std::memcpy(out, dst.at(d.x, d.y + i - 1), static_cast<size_t>(d.w) * bpp);
            continue;
        }
        previous = sourceRow;
        const uint8_t* in = src.at(s.x, s.y + sourceRow);
        if (!scratch.empty()) {
            std::memcpy(scratch.data(), in, static_cast<size_t>(s.w) * src.bytesPerPixel());
            in = scratch.data();
        }
        if (expand) {
            // stretchOne has already refused an 8-bit source without a palette for a 24-bit
            // destination, so the pointer can be followed here.
            const Palette& palette = *src.palette;
            for (int32_t j = 0; j < d.w; ++j) {
                const PaletteEntry& e = palette[in[columns[static_cast<size_t>(j)]]];
                out[3 * j] = e.blue;
                out[3 * j + 1] = e.green;
                out[3 * j + 2] = e.red;
            }
        } else if (s.w == d.w) {
            // With equal widths the step table is the identity, so a block copy gives the same
            // pixels as the loops below.
            std::memmove(out, in, static_cast<size_t>(d.w) * bpp);
        } else if (bpp == 1) {
            for (int32_t j = 0; j < d.w; ++j)
                out[j] = in[columns[static_cast<size_t>(j)]];
        } else {
            for (int32_t j = 0; j < d.w; ++j) {
                const uint8_t* p = in + 3 * columns[static_cast<size_t>(j)];
                out[3 * j] = p[0];
                out[3 * j + 1] = p[1];
                out[3 * j + 2] = p[2];
            }
        }
    }
}

// Takes both rectangles by value and clips its own copies. An empty result means that the formats
// do not fit, the palette is lacking or nothing is left after clipping.
Rect stretchOne(const Page& src, Rect s, Page& dst, Rect d)
{
    if (!src.is8bit && dst.is8bit)
        return {};
    if (src.is8bit && !dst.is8bit && !src.palette)
        return {};
    if (!clipScaled(src, s, dst, d))
        return {};
    stretchPixels(src, s, dst, d);
    return d;
}

} // namespace

Rect stretchCopy(const Page& src, Rect s, Page& dst, Rect d)
{
    Rect written = stretchOne(src, s, dst, d);
    // The alpha stretch gets the unclipped rectangles again and clips them against its own pages,
    // which keeps the same scale. Its result is ignored: the return value speaks for the colour
    // pages alone.
    if (written.w > 0 && src.alphaPage && dst.alphaPage)
        stretchOne(*src.alphaPage, s, *dst.alphaPage, d);
    return written;
}

} // namespace quoril::graphics
