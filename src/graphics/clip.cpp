// Clipping of rectangles and rectangle pairs to their pages.
#include "graphics/clip.h"

#include <cstdint>

namespace quoril::graphics {

namespace {

// Arithmetic on the script's coordinates in 64 bits, so that corners near
// the ends of the integer range cannot overflow into a wrong rectangle.
struct Span {
    int64_t start;
    int64_t length;
};

void cutToExtent(Span& s, int64_t extent)
{
    if (s.start < 0) {
        s.length += s.start;
        s.start = 0;
    }
    if (s.start + s.length > extent)
        s.length = extent - s.start;
}

// Steps (1) to (4) of the pair clip for one axis.
void cutPair(Span& src, Span& dst, int64_t srcExtent, int64_t dstExtent)
{
    if (src.start < 0) {
        int64_t d = -src.start;
        src.start = 0;
        dst.start += d;
        src.length -= d;
    }
    if (src.start + src.length > srcExtent)
        src.length = srcExtent - src.start;
    if (dst.start < 0) {
        int64_t d = -dst.start;
        src.start += d;
        dst.start = 0;
        src.length -= d;
    }
    if (dst.start + src.length > dstExtent)
        src.length = dstExtent - dst.start;
}

} // namespace

bool clipRect(const Page& page, Rect& rect)
{
    Span x {rect.x, rect.w};
    Span y {rect.y, rect.h};
    cutToExtent(x, page.width);
    cutToExtent(y, page.height);
    if (x.length <= 0 || y.length <= 0)
        return false;
    rect = {static_cast<int32_t>(x.start), static_cast<int32_t>(y.start), static_cast<int32_t>(x.length),
        static_cast<int32_t>(y.length)};
    return true;
}

bool clipRectPair(const Page& source, Rect& sourceRect, const Page& destination, Rect& destinationRect)
{
    Span sx {sourceRect.x, sourceRect.w};
    Span sy {sourceRect.y, sourceRect.h};
    Span dx {destinationRect.x, 0};
    Span dy {destinationRect.y, 0};
    cutPair(sx, dx, source.width, destination.width);
    cutPair(sy, dy, source.height, destination.height);
    if (sx.length <= 0 || sy.length <= 0)
        return false;
    auto w = static_cast<int32_t>(sx.length);
    auto h = static_cast<int32_t>(sy.length);
    sourceRect = {static_cast<int32_t>(sx.start), static_cast<int32_t>(sy.start), w, h};
    destinationRect = {static_cast<int32_t>(dx.start), static_cast<int32_t>(dy.start), w, h};
    return true;
}

} // namespace quoril::graphics
