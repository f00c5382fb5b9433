// The bilinear scaler in 18.14 fixed point, split over worker threads for
// large destinations.
#pragma once

#include "graphics/bilinear_rows.h"
#include "graphics/page.h"
#include "graphics/rect.h"

namespace quoril::graphics {

// The processors of this machine, 1 when the system does not say.
int processorCount();

// Threads the scaler uses for `rows` destination rows on `processors`
// processors: 8, 4 or 2 from 8, 4 or 2 processors up, and 1 (the calling
// thread) below 100 rows or on one processor.
int scalerThreads(int processors, int32_t rows);

// Scales source rectangle `s` onto destination rectangle `d` (as given;
// each is clipped to its own page) with steps 1/zoomX and 1/zoomY about the
// rectangles' centres. Only 24->24 and 8->8: any other pair draws nothing
// and returns false. Worker threads are joined before it returns.
bool bilinearScale(
    const Page& src, Rect s, Page& dst, Rect d, double zoomX, double zoomY, int processors = processorCount());
// The same, writing only the destination pixels inside `within`: every
// pixel written has the value the whole scale gives it, so pieces scaled
// one after another join without seams.
// `kernels` chooses the row kernels (tests and benchmarks compare them);
// nullptr takes the best this processor runs.
bool bilinearScaleWithin(const Page& src, Rect s, Page& dst, Rect d, double zoomX, double zoomY, const Rect& within,
    int processors = processorCount(), const BilinearKernels* kernels = nullptr);

} // namespace quoril::graphics
