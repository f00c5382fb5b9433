// The rotating and zooming copy: the shortcuts for whole turns, and the
// 16.16 walk of the source for each destination row.
#include "graphics/rotate_zoom_copy.h"

#include "graphics/bilinear_scale.h"
#include "graphics/blend_kernels.h"
#include "graphics/box_fills.h"
#include "graphics/clip.h"

#include <cmath>

namespace quoril::graphics {

namespace {

// Draws a source rectangle into a destination rectangle in one of three ways: a centred plain
// copy, the bilinear scaler, or a walk over the destination pixels that looks up the source pixel
// for each. The entry point first turns away requests that cannot be drawn, then chooses by angle
// and zoom. Alpha goes the same way as the colours, and where the source has no usable alpha page
// the destination's alpha becomes 0.
constexpr int64_t kOne = 65536;

bool sameSize(const Page& page, const Page* alpha)
{
    // A larger alpha page passes too; what counts is that every pixel position of the page exists
    // in it.
    return alpha && alpha->is8bit && alpha->width >= page.width && alpha->height >= page.height;
}

// The alpha page of the destination after a whole-turn copy: the source's
// alpha through `copy`, or opaque over the destination rectangle.
template <typename Copy>
void wholeTurnAlpha(const Page& src, Page& dst, Rect d, Copy copy)
{
    if (!sameSize(dst, dst.alphaPage))
        return;
    if (sameSize(src, src.alphaPage)) {
        copy(*src.alphaPage, *dst.alphaPage);
        return;
    }
    if (clipRect(*dst.alphaPage, d))
        boxFill(*dst.alphaPage, d, 0);
}

void rotate(const Page& src, Rect s, Page& dst, Rect d, double angle, double zoomX, double zoomY)
{
    // The centres come from the unclipped rectangles, so clipping cuts the picture without moving
    // it.
    const Rect givenS = s, givenD = d;
    if (!clipRect(src, s) || !clipRect(dst, d))
        return;
    const int64_t centreSX = int64_t(givenS.x) + givenS.w / 2, centreSY = int64_t(givenS.y) + givenS.h / 2;
    const int64_t centreDX = int64_t(givenD.x) + givenD.w / 2, centreDY = int64_t(givenD.y) + givenD.h / 2;
    const double theta = -angle * kDegreeToRadian;
    const double c = std::cos(theta), sn = std::sin(theta);
    const auto step = [](double v) { return static_cast<int64_t>(std::trunc(v)); };
    const int64_t I = step(c * 65536.0 / zoomX), E = step(sn * 65536.0 / zoomY);
    const int64_t H = step(-sn * 65536.0 / zoomX), V = step(c * 65536.0 / zoomY);
    const int64_t x0 = centreSX * kOne - I * (centreDX - d.x) - H * (centreDY - d.y);
    const int64_t y0 = centreSY * kOne - E * (centreDX - d.x) - V * (centreDY - d.y);
    const int64_t left = int64_t(s.x) * kOne, right = (int64_t(s.x) + s.w) * kOne;
    const int64_t top = int64_t(s.y) * kOne, bottom = (int64_t(s.y) + s.h) * kOne;
    const bool expand = src.is8bit && !dst.is8bit;
    const Page* srcAlpha = sameSize(src, src.alphaPage) ? src.alphaPage : nullptr;
    Page* dstAlpha = sameSize(dst, dst.alphaPage) ? dst.alphaPage : nullptr;
    for (int32_t i = 0; i < d.h; ++i) {
        int64_t x = x0 + i * H, y = y0 + i * V;
        bool inRun = false;
        for (int32_t j = 0; j < d.w; ++j, x += I, y += E) {
            if (x < left || y < top || x >= right || y >= bottom) {
                // A row crosses the source rectangle in one straight line, so once it has left it
                // cannot come back. Destination pixels outside keep their contents.
                if (inRun)
                    break;
                continue;
            }
            inRun = true;
            const int32_t px = static_cast<int32_t>(x >> 16), py = static_cast<int32_t>(y >> 16);
            const uint8_t* in = src.at(px, py);
            uint8_t* out = dst.at(d.x + j, d.y + i);
            if (expand) {
                const PaletteEntry& e = (*src.palette)[in[0]];
                out[0] = e.blue;
                out[1] = e.green;
                out[2] = e.red;
            } else if (dst.is8bit) {
                out[0] = in[0];
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
            if (dstAlpha)
                *dstAlpha->at(d.x + j, d.y + i) = srcAlpha ? *srcAlpha->at(px, py) : 0;
        }
    }
}

} // namespace

RotateResult rotateZoomCopy(
    const Page& src, Rect s, Page& dst, Rect d, double angle, double zoomX, double zoomY, int processors)
{
    // This must precede the casts to integers below, which are undefined for NaN and infinity; NaN
    // would also slip through the zoom comparison.
    if (!std::isfinite(angle) || !std::isfinite(zoomX) || !std::isfinite(zoomY))
        return RotateResult::Drawn;
    if (std::fabs(zoomX) <= 0.002 || std::fabs(zoomY) <= 0.002 || (!src.is8bit && dst.is8bit))
        return RotateResult::Drawn;
    if (src.is8bit && !dst.is8bit && !src.palette)
        return RotateResult::Drawn;
    // Thousandths of a degree, truncated: tiny angles count as none. Angles
    // too large for the count are turned by the general path.
    const double thousandths = std::trunc(angle * 1000.0);
    // The bound keeps the cast within int64_t. For example 720.0004 gives 720000, remainder 0, a
    // whole turn.
    const bool wholeTurn = std::fabs(thousandths) < 9e15 && static_cast<int64_t>(thousandths) % 360000 == 0;
    if (wholeTurn && zoomX == 1.0 && zoomY == 1.0) {
        // Only the corner is set. A width of 41 in 100 starts (59 + 1) / 2 = 30 pixels in; 101 in
        // 40 starts 30 pixels before d, as d centres the picture but does not crop it.
        Rect placed {static_cast<int32_t>(d.x + (int64_t(d.w) - s.w + 1) / 2),
            static_cast<int32_t>(d.y + (int64_t(d.h) - s.h + 1) / 2), 0, 0};
        Rect from = s, to = placed;
        if (clipRectPair(src, from, dst, to))
            plainCopy(src, from, dst, to);
        wholeTurnAlpha(src, dst, d, [&](const Page& a, Page& b) {
            Rect af = s, at = placed;
            if (clipRectPair(a, af, b, at))
                plainCopy(a, af, b, at);
        });
        return RotateResult::Drawn;
    }
    if (wholeTurn && zoomX > 0 && zoomY > 0) {
        // When the scaler refuses the formats, the alpha page is left untouched as well.
        if (!bilinearScale(src, s, dst, d, zoomX, zoomY, processors))
            return RotateResult::UnsupportedFormat;
        wholeTurnAlpha(
            src, dst, d, [&](const Page& a, Page& b) { bilinearScale(a, s, b, d, zoomX, zoomY, processors); });
        return RotateResult::Drawn;
    }
    // Whole turns with a negative zoom also come here, where the negative step reads the source
    // backwards.
    rotate(src, s, dst, d, angle, zoomX, zoomY);
    return RotateResult::Drawn;
}

} // namespace quoril::graphics
