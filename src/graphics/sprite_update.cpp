// The per-frame update of one sprite: move, cells, cross-fade,
// transparency, rotation and zoom, each marking what it changed.
#include "graphics/blend_kernels.h"
#include "graphics/clip.h"
#include "graphics/composition.h"
#include "graphics/sprite_tracks.h"

#include <algorithm>
#include <cmath>

namespace quoril::graphics {

namespace {

// While skipping, a track that ends is taken straight to its end: the
// elapsed time outlives every entry before its final one.
constexpr int32_t kSkippedElapsed = 1 << 30;

// The value arrives in 64 bits so that the limits apply before narrowing: 300 gives 255, -5 gives
// 0.
int32_t clampedTransparency(int64_t v) { return v > 254 ? 255 : v < 0 ? 0 : static_cast<int32_t>(v); }

// A position on the way, truncated, kept inside the integer range.
int32_t truncated(double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); }

// Cell corners are multiplied in 64 bits and stop at the integer limits here, unlike script
// arithmetic, which wraps.
int32_t saturated(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

// The order matters. Cells are stepped before the cross-fade, which reads the source corner and
// track start they leave behind, and the transform comes last because it rebuilds the rotated
// image after any earlier step has invalidated it. The mark flag is cleared first so that the
// move, cell and cross-fade steps share one mark per frame.
void Composition::updateSprite(Sprite& sprite)
{
    const int32_t t = now();
    sprite.markedThisFrame = false;
    applyMove(sprite);
    stepCells(sprite, t);
    stepSmooth(sprite, t);
    stepFade(sprite, t);
    stepTransform(sprite, t);
}

void Composition::applyMove(Sprite& s)
{
    if (s.moveState != 1)
        return;
    const int32_t duration = s.moveDuration;
    // Skipping counts as the full duration gone, so the move lands on its end point in this very
    // frame.
    int32_t e = m_skipping ? duration : elapsedSince(s.moveStart, now());
    if (e >= duration) {
        e = duration;
        s.moveState = 2;
    }
    // The end point stands for a move without duration and wraps in 32 bits. A timed move replaces
    // it with an interpolated position that is truncated and clamped: from 100 with a delta of
    // -50, linear and half way, gives 75.
    int32_t nx = wrapAdd(s.fromX, s.deltaX), ny = wrapAdd(s.fromY, s.deltaY);
    if (duration > 0) {
        double px = easedProgress(e, duration, s.moveEasing & kEaseInX, s.moveEasing & kEaseOutX);
        double py = easedProgress(e, duration, s.moveEasing & kEaseInY, s.moveEasing & kEaseOutY);
        nx = truncated(s.fromX + px * s.deltaX);
        ny = truncated(s.fromY + py * s.deltaY);
    }
    if (nx == s.x && ny == s.y)
        return;
    // A transformed sprite is not marked here; its rotated image is only declared stale, and
    // stepTransform rebuilds it later in the same frame if the sprite can be seen.
    if (s.transformed) {
        s.x = nx;
        s.y = ny;
        s.rotatedValid = false;
    } else {
        // Marked once at the old position and once at the new one, so that both the area left and
        // the area entered are redrawn.
        markSourceRect(s);
        s.x = nx;
        s.y = ny;
        markSourceRect(s);
    }
    s.markedThisFrame = true;
}

// Cells are numbered row by row across the page. On a page 640 wide with a sprite 64 wide there
// are 10 per row, so cell 23 lies in column 3, row 2, at x 192. Cell -2 stands for the base
// corner, and without a page or a width the cells count as a single column.
void Composition::cellCorner(const Sprite& s, int32_t cell, int32_t& x, int32_t& y)
{
    if (cell == -2) {
        x = s.baseX;
        y = s.baseY;
        return;
    }
    const Page* page = m_pages.find(s.page);
    int32_t n = page && s.width > 0 ? std::max(1, page->width / s.width) : 1;
    x = saturated(int64_t(s.width) * (cell % n));
    y = saturated(int64_t(cell / n) * s.height);
}

void Composition::stepCells(Sprite& s, int32_t now)
{
    CellTrack& track = s.anim;
    if (track.state == 0)
        return;
    // A track with a final entry jumps there while skipping; one without it keeps its normal
    // timing, since it has no end to jump to.
    int32_t e = m_skipping && track.endsWithFinal() ? kSkippedElapsed : elapsedSince(track.start, now);
    if (e < track.duration)
        return;
    // A freshly started track has index -1, so the table may be read only after this test.
    const bool hadCell = track.index >= 0 && track.index < track.count;
    const int32_t before = hadCell ? track.table[track.index].value : 0;
    e = advanceTrack(track, e, s.catchUp, false);
    if (track.index < 0 || track.index >= track.count)
        return;
    // The start is set back by the time already spent in the new entry: at 1000 with 30 ms over,
    // it becomes 970. Late frames therefore do not add up to a drift.
    track.start = s.smoothTime = now - e;
    s.smoothPending = true;
    const int32_t cell = track.table[track.index].value;
    cellCorner(s, cell, s.srcX, s.srcY);
    // The same cell again needs no redraw, although the timing and the corner above have been
    // refreshed.
    if (hadCell && cell == before)
        return;
    s.rotatedValid = false;
    if (!s.markedThisFrame) {
        markSourceRect(s);
        s.markedThisFrame = true;
    }
}

// Keeps the smooth page filled with a mixture of the current cell and the next one. Both pages are
// looked up by handle each time, and the step does nothing when either is gone.
void Composition::stepSmooth(Sprite& s, int32_t now)
{
    if (!s.smooth)
        return;
    Page* smooth = m_pages.find(s.smoothPage);
    const Page* page = m_pages.find(s.page);
    if (!smooth || !page)
        return;
    // The mixture is renewed at most every 50 ms, except that a cell change is taken up at once.
    if (!s.smoothPending && elapsedSince(s.smoothTime, now) < 50)
        return;
    s.smoothTime = now;
    const bool pending = s.smoothPending;
    if (pending) {
        const CellTrack& track = s.anim;
        // The next entry wraps round: with three entries, index 2 leads to entry 0. A track not
        // yet begun counts as being at entry 0, and an empty one uses the base corner.
        int32_t next = track.count > 0 ? track.table[(std::max(track.index, 0) + 1) % track.count].value : -2;
        cellCorner(s, next, s.nextSrcX, s.nextSrcY);
        s.rotatedValid = false;
    }
    if (!pending && s.srcX == s.nextSrcX && s.srcY == s.nextSrcY)
        return;
    s.smoothPending = false;
    int64_t e = elapsedSince(s.anim.start, now);
    // The level runs from 255 at the start of the entry down to 0 at its end; 50 ms into 200 gives
    // 255 - 63 = 192. The lower bound of 1 on the duration avoids a division by zero.
    int32_t level = static_cast<int32_t>(std::clamp<int64_t>(255 - e * 255 / std::max(s.anim.duration, 1), 0, 255));
    auto copyCell = [&](const Page& from, Page& to, int32_t cx, int32_t cy, bool blend) {
        Rect src {cx, cy, s.width, s.height}, dst {0, 0, 0, 0};
        if (!clipRectPair(from, src, to, dst))
            return;
        if (blend)
            translucentCopy(from, src, to, dst, level);
        else
            plainCopy(from, src, to, dst);
    };
    const bool alpha = page->alphaPage && smooth->alphaPage;
    // Each renewal starts from a plain copy of the current cell, so earlier mixtures do not build
    // up under the next cell blended on top.
    copyCell(*page, *smooth, s.srcX, s.srcY, false);
    if (alpha)
        copyCell(*page->alphaPage, *smooth->alphaPage, s.srcX, s.srcY, false);
    // At level 255 the next cell would not show yet, and a stopped track has no next cell to move
    // to.
    if (s.anim.state != 0 && level != 255) {
        copyCell(*page, *smooth, s.nextSrcX, s.nextSrcY, true);
        if (alpha)
            copyCell(*page->alphaPage, *smooth->alphaPage, s.nextSrcX, s.nextSrcY, true);
    }
    if (!s.markedThisFrame) {
        markSourceRect(s);
        s.markedThisFrame = true;
    }
}

void Composition::stepFade(Sprite& s, int32_t now)
{
    FadeTrack& track = s.fade;
    if (track.state == 0)
        return;
    int32_t e = m_skipping && track.endsWithFinal() ? kSkippedElapsed : elapsedSince(track.start, now);
    // The start is moved back by the time left over, so the interpolation below and the following
    // frames measure from the true beginning of the entry.
    if (e >= track.duration) {
        e = advanceTrack(track, e, s.catchUp, false);
        track.start = now - e;
    }
    if (track.index < 0 || track.index >= track.count)
        return;
    const FadeTrack::Entry& entry = track.table[track.index];
    int32_t value = entry.value;
    // An entry with a duration is a weighted mean of the old and new values: from 0 to 200 over
    // 1000 ms, 250 ms in, gives 50. An entry of zero or negative duration takes its value
    // directly, which also avoids dividing by it.
    if (entry.duration >= 1) {
        int64_t d = entry.duration;
        value = clampedTransparency((int64_t(e) * entry.value + (d - e) * track.from) / d);
    }
    if (value == s.transparency)
        return;
    s.transparency = value;
    markSpriteArea(s);
}

namespace {

// One frame of a zoom track; true when the zoom changed.
bool stepZoom(ZoomTrack& track, float& zoom, int32_t now, bool catchUp, bool skipping)
{
    if (track.state == 0)
        return false;
    int32_t e = skipping && track.endsWithFinal() ? kSkippedElapsed : elapsedSince(track.start, now);
    if (e >= track.duration) {
        e = advanceTrack(track, e, catchUp, true);
        track.start = now - e;
    }
    if (track.index < 0 || track.index >= track.count)
        return false;
    const ZoomTrack::Entry& entry = track.table[track.index];
    float value = entry.value;
    // The easing bits share the field with the duration and must be masked off before the time is
    // used. A negative field marks a final entry, whose value applies at once. Both axes read the
    // X easing bits, as each zoom axis has a track of its own.
    const int32_t duration = entry.duration & kDurationMask;
    if (entry.duration >= 0 && duration >= 1) {
        double p = easedProgress(e, duration, track.easing & kEaseInX, track.easing & kEaseOutX);
        value = static_cast<float>(track.from + (entry.value - track.from) * p);
    }
    if (value == zoom)
        return false;
    zoom = value;
    return true;
}

} // namespace

void Composition::stepTransform(Sprite& s, int32_t now)
{
    if (!s.transformed)
        return;
    // The second test also guards the division by the duration below.
    if (s.rotateMode != 0 && s.rotateDuration != 0) {
        int64_t e = elapsedSince(s.rotateStart, now);
        // Mode 1 stops at the end angle, while other modes keep turning at the same rate. From 0
        // to 90 in 1000 ms, after 2500 ms, mode 1 stands at 90 and the others at 225.
        if (s.rotateMode == 1) {
            if (m_skipping)
                e = s.rotateDuration;
            if (e >= s.rotateDuration) {
                e = s.rotateDuration;
                s.rotateMode = 0;
            }
        }
        double step = (double(s.angleTo) - s.angleFrom) / s.rotateDuration;
        float angle = static_cast<float>(s.angleFrom + step * double(e));
        if (angle != s.angle) {
            s.angle = angle;
            s.rotatedValid = false;
        }
    }
    if (stepZoom(s.zoomXTrack, s.zoomX, now, s.catchUp, m_skipping))
        s.rotatedValid = false;
    if (stepZoom(s.zoomYTrack, s.zoomY, now, s.catchUp, m_skipping))
        s.rotatedValid = false;
    // The rebuild is put off while the sprite is hidden or fully transparent. The image stays
    // marked as stale meanwhile, so the first visible frame catches up.
    if (!s.rotatedValid && s.hideDepth == 0 && s.transparency < 255)
        rebuildRotated(s);
}

void Composition::enableSmooth(Sprite& s)
{
    if (s.smooth)
        return;
    s.smooth = true;
    // Makes the next stepSmooth fill the new page at once instead of waiting out its 50 ms.
    s.smoothPending = true;
    Page* smooth = m_pages.create(s.width, s.height, false);
    const Page* page = m_pages.find(s.page);
    if (page && page->alphaPage) {
        // The alpha page starts at 255 throughout and belongs to the smooth page through
        // ownsAlpha. It exists only when the source page has one, as stepSmooth copies alpha only
        // between two alpha pages.
        smooth->alphaPage = m_pages.create(s.width, s.height, true);
        smooth->ownsAlpha = true;
        std::fill(smooth->alphaPage->bits, smooth->alphaPage->bits + smooth->alphaPage->byteCount(), 255);
    }
    s.smoothPage = smooth->handle;
}

} // namespace quoril::graphics
