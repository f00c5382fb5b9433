// The rotated and zoomed picture of a transformed sprite: a square page
// around the sprite's centre, its side snapped to 100 pixels so that a
// growing zoom does not make a new page every frame.
#include "graphics/bilinear_scale.h"
#include "graphics/box_fills.h"
#include "graphics/composition.h"
#include "graphics/rotate_zoom_copy.h"

#include <algorithm>
#include <cmath>

namespace quoril::graphics {

namespace {

// Beyond this radius the square is far larger than any client area, and
// the side would no longer fit the page arithmetic.
constexpr double kMaxRadius = 1e6;

// floor(r * |zoom|) + 1 of the square's size, bounded (a zoom that is not
// a number counts as the largest).
double reach(double r, float zoom)
{
    double v = r * std::fabs(double(zoom));
    return std::floor(v < kMaxRadius ? v : kMaxRadius) + 1;
}

void fillAlpha(Page& alpha, uint8_t value) { std::fill(alpha.bits, alpha.bits + alpha.byteCount(), value); }

} // namespace

void Composition::rebuildRotated(Sprite& s)
{
    Page* smooth = s.smooth ? m_pages.find(s.smoothPage) : nullptr;
    Page* source = smooth ? smooth : m_pages.find(s.page);
    if (!source)
        return;
    const Rect from = smooth ? Rect {0, 0, s.width, s.height} : Rect {s.srcX, s.srcY, s.width, s.height};
    Page* rotated = m_pages.find(s.rotatedPage);
    if (rotated)
        markPage(rotated->handle, {0, 0, s.rotatedW, s.rotatedH});

    const double halfW = s.width / 2, halfH = s.height / 2;
    const double r = std::sqrt(halfW * halfW + halfH * halfH);
    const double a = reach(r, s.zoomY), b = reach(r, s.zoomX);
    const int64_t n = (static_cast<int64_t>(std::max(a, b)) + 50) / 50;
    const int64_t side = 100 * n;
    int64_t cornerX = int64_t(s.x) - 50 * n, cornerY = int64_t(s.y) - 50 * n;

    // Only the part inside the client area is kept.
    const int64_t clientW = std::clamp(m_host->clientWidth(), 1, 16384);
    const int64_t clientH = std::clamp(m_host->clientHeight(), 1, 16384);
    int64_t offsetX = 0, offsetY = 0;
    if (cornerX < 0) {
        offsetX = -cornerX;
        cornerX = 0;
    }
    if (cornerY < 0) {
        offsetY = -cornerY;
        cornerY = 0;
    }
    const int64_t w = std::min(side - offsetX, clientW - cornerX);
    const int64_t h = std::min(side - offsetY, clientH - cornerY);
    if (w <= 0 || h <= 0)
        return;

    const bool withAlpha = source->alphaPage != nullptr;
    if (rotated && rotated->width == w && rotated->height == h && rotated->is8bit == source->is8bit &&
        (rotated->alphaPage != nullptr) == withAlpha) {
        if (rotated->alphaPage)
            fillAlpha(*rotated->alphaPage, 255);
    } else {
        if (rotated)
            m_pages.release(rotated, true);
        rotated = m_pages.create(static_cast<int32_t>(w), static_cast<int32_t>(h), source->is8bit);
        if (source->is8bit && source->palette && rotated->palette)
            *rotated->palette = *source->palette;
        if (withAlpha) {
            rotated->alphaPage = m_pages.create(rotated->width, rotated->height, true);
            rotated->ownsAlpha = true;
            fillAlpha(*rotated->alphaPage, 255);
        }
        s.rotatedPage = rotated->handle;
    }
    // The background is the colour of the source's first pixel bytes.
    const uint8_t* first = source->bits;
    boxFill(*rotated, {0, 0, rotated->width, rotated->height},
        static_cast<uint32_t>(first[0]) << 16 | static_cast<uint32_t>(first[1]) << 8 | first[2]);
    rotated->drawMode = source->drawMode;

    const int32_t sideInt = static_cast<int32_t>(side);
    rotateZoomCopy(*source, from, *rotated,
        {static_cast<int32_t>(-offsetX), static_cast<int32_t>(-offsetY), sideInt, sideInt}, s.angle, s.zoomX, s.zoomY,
        processorCount());

    s.rotatedX = static_cast<int32_t>(cornerX);
    s.rotatedY = static_cast<int32_t>(cornerY);
    s.rotatedW = rotated->width;
    s.rotatedH = rotated->height;
    s.rotatedValid = true;
    markPage(rotated->handle, {0, 0, s.rotatedW, s.rotatedH});
}

} // namespace quoril::graphics
