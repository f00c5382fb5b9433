// The draw-mode dispatch of the composition.
#include "graphics/compose_rect.h"

#include "graphics/blend_kernels.h"
#include "graphics/box_fills.h"
#include "graphics/clip.h"

namespace quoril::graphics {

namespace {

// The destination's alpha page over the rectangle, when it can hold it.
Page* alphaOver(Page& dst, Rect& d)
{
    Page* alpha = dst.alphaPage;
    if (!alpha || !alpha->is8bit || !clipRect(*alpha, d))
        return nullptr;
    return alpha;
}

} // namespace

void composeRect(const Page& src, Rect s, Page& dst, Rect d, int32_t t)
{
    switch (src.drawMode) {
    case kDrawAdditive:
        additiveCopy(src, s, dst, d, t);
        return;
    case kDrawMultiplicative:
        multiplicativeCopy(src, s, dst, d, t);
        return;
    case kDrawLighten:
        lightenCopy(src, s, dst, d, t);
        return;
    default:
        break;
    }
    // Only a plain source gets past this branch: the three modes above and the alpha copy return
    // before the destination's alpha page is touched here.
    if (src.alphaPage) {
        alphaCopy(src, s, dst, d, t);
        return;
    }
    if (t != 0)
        translucentCopy(src, s, dst, d, t);
    else
        plainCopy(src, s, dst, d);
    // A copy, because alphaOver cuts the rectangle it is given to the alpha page, while `d` has to
    // stay whole.
    Rect a = d;
    Page* alpha = alphaOver(dst, a);
    if (!alpha)
        return;
    if (t == 0) {
        boxFill(*alpha, a, 0);
        return;
    }
    // With k held to 0..255 the shifted product still fits a byte and never exceeds the old value:
    // t = 128 turns an alpha of 200 into 25600 >> 8 = 100.
    const int32_t k = t < 0 ? 0 : t > 255 ? 255 : t;
    for (int32_t y = a.y; y < a.y + a.h; ++y) {
        uint8_t* row = alpha->at(a.x, y);
        for (int32_t x = 0; x < a.w; ++x)
            row[x] = static_cast<uint8_t>((k * row[x]) >> 8);
    }
}

} // namespace quoril::graphics
