// The copy with rotation and independent horizontal and vertical zoom about
// the centres of the two rectangles.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

namespace quoril::graphics {

// Degrees to radians as the engine has always turned pictures (slightly
// below pi / 180; rotated sprites of old games depend on it).
inline constexpr double kDegreeToRadian = 0.017453292519444445;

enum class RotateResult {
    Drawn,
    // The bilinear scaler was asked for a pair of formats it lacks.
    UnsupportedFormat,
};

// Rotates by `angle` degrees (clockwise on screen) and zooms by zoomX and
// zoomY, the source centre landing on the destination centre. Whole turns
// with zoom 1 centre a plain copy, whole turns with positive zooms scale
// bilinearly; everything else (negative zooms mirror) steps in 16.16 fixed
// point. Zooms of magnitude 0.002 or less, and 24->8, draw nothing.
RotateResult rotateZoomCopy(
    const Page& src, Rect s, Page& dst, Rect d, double angle, double zoomX, double zoomY, int processors);

} // namespace quoril::graphics
