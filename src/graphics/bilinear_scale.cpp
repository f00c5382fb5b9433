// The bilinear scaler: trimmed destination so both neighbours of every
// sample lie inside the clipped source, a horizontal pass per source row
// kept and reused while consecutive destination rows need it, and a
// vertical pass between the two rows.
#include "graphics/bilinear_scale.h"

#include "graphics/bilinear_rows.h"
#include "graphics/clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace quoril::graphics {

namespace {

constexpr int64_t kOne = 16384;

struct Plan {
    const Page* src;
    Page* dst;
    Rect s; // clipped source
    Rect d; // clipped and trimmed destination
    int64_t stepX, stepY;
    int64_t startX, startY;
    int bpp;
    // Byte offset of the left neighbour and its weight, per destination column.
    std::vector<int32_t> offsets;
    std::vector<uint16_t> weights;
    // The leading destination columns the row kernels take four at a time.
    std::vector<BilinearQuad> quads;
    const BilinearKernels* kernels;
};

// Room after an interpolated row for the kernels' whole-vector stores.
constexpr size_t kRowSlack = 16;

// Trims one axis (step 3): drops destination positions whose sample or its
// right/lower neighbour falls outside the clipped source. False when none
// is left.
bool trim(int64_t& start, int32_t& dStart, int32_t& dLength, int64_t step, int32_t sStart, int32_t sLength)
{
    const int64_t low = int64_t(sStart) * kOne;
    if (start < low) {
        // Whole steps up to the left edge, then the loop's exact test.
        int64_t skip = (low - start + step - 1) / step;
        if (skip >= dLength)
            return false;
        dStart += static_cast<int32_t>(skip);
        dLength -= static_cast<int32_t>(skip);
        start += skip * step;
    }
    const int64_t high = (int64_t(sStart) + sLength) * kOne - kOne;
    if (start >= high)
        return false;
    const int64_t fit = (high - 1 - start) / step + 1;
    if (fit < dLength)
        dLength = static_cast<int32_t>(fit);
    return dLength > 0;
}

void horizontalRow(const Plan& p, int32_t sourceRow, uint8_t* out)
{
    const uint8_t* in = p.src->row(sourceRow);
    const int32_t w = p.d.w;
    if (p.stepX == kOne) {
        std::memcpy(out, in + (p.startX / kOne) * p.bpp, static_cast<size_t>(w) * p.bpp);
        return;
    }
    const int32_t* offsets = p.offsets.data();
    const uint16_t* weights = p.weights.data();
    if (p.bpp == 3) {
        if (!p.quads.empty())
            p.kernels->horizontal24(in, out, p.quads.data(), p.quads.size());
        for (int32_t j = static_cast<int32_t>(p.quads.size()) * 4; j < w; ++j) {
            const uint8_t* a = in + offsets[j];
            const uint32_t f = weights[j], g = uint32_t(kOne) - f;
            out[3 * j] = static_cast<uint8_t>((a[0] * g + a[3] * f) >> 14);
            out[3 * j + 1] = static_cast<uint8_t>((a[1] * g + a[4] * f) >> 14);
            out[3 * j + 2] = static_cast<uint8_t>((a[2] * g + a[5] * f) >> 14);
        }
    } else {
        for (int32_t j = 0; j < w; ++j) {
            const uint8_t* a = in + offsets[j];
            const uint32_t f = weights[j], g = uint32_t(kOne) - f;
            out[j] = static_cast<uint8_t>((a[0] * g + a[1] * f) >> 14);
        }
    }
}

// Rows [first, first + count) of the trimmed destination.
void scaleBand(const Plan& p, int32_t first, int32_t count)
{
    const size_t bytes = static_cast<size_t>(p.d.w) * p.bpp;
    std::vector<uint8_t> upper(bytes + kRowSlack), lower(bytes + kRowSlack);
    int32_t upperRow = -1, lowerRow = -1;
    for (int32_t i = first; i < first + count; ++i) {
        const int64_t y = p.startY + int64_t(i) * p.stepY;
        const int32_t y0 = static_cast<int32_t>(y / kOne);
        const uint32_t fy = static_cast<uint32_t>(y >> 6) & 255;
        // Reuse what the previous row interpolated.
        if (upperRow != y0) {
            if (lowerRow == y0) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                horizontalRow(p, y0, upper.data());
                upperRow = y0;
            }
        }
        if (lowerRow != y0 + 1) {
            horizontalRow(p, y0 + 1, lower.data());
            lowerRow = y0 + 1;
        }
        p.kernels->vertical(upper.data(), lower.data(), p.dst->at(p.d.x, p.d.y + i), bytes, fy);
    }
}

} // namespace

int processorCount()
{
    unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

int scalerThreads(int processors, int32_t rows)
{
    if (rows < 100 || processors < 2)
        return 1;
    if (processors >= 8)
        return 8;
    return processors >= 4 ? 4 : 2;
}

bool bilinearScale(const Page& src, Rect s, Page& dst, Rect d, double zoomX, double zoomY, int processors)
{
    return bilinearScaleWithin(src, s, dst, d, zoomX, zoomY, {0, 0, dst.width, dst.height}, processors);
}

bool bilinearScaleWithin(const Page& src, Rect s, Page& dst, Rect d, double zoomX, double zoomY, const Rect& within,
    int processors, const BilinearKernels* kernels)
{
    if (src.is8bit != dst.is8bit)
        return false;
    const Rect givenS = s, givenD = d;
    if (!clipRect(src, s) || !clipRect(dst, d))
        return true;
    // The start below follows the clipped corner, so a narrower window of
    // the destination samples exactly where the whole one would.
    {
        int64_t x0 = std::max<int64_t>(d.x, within.x), y0 = std::max<int64_t>(d.y, within.y);
        int64_t x1 = std::min<int64_t>(int64_t(d.x) + d.w, int64_t(within.x) + within.w);
        int64_t y1 = std::min<int64_t>(int64_t(d.y) + d.h, int64_t(within.y) + within.h);
        if (x1 <= x0 || y1 <= y0)
            return true;
        d = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
            static_cast<int32_t>(y1 - y0)};
    }
    if (!(zoomX > 0) || !(zoomY > 0) || !std::isfinite(zoomX) || !std::isfinite(zoomY))
        return true;
    const double fx = std::trunc(16384.0 / zoomX), fy = std::trunc(16384.0 / zoomY);
    // Steps beyond the page sizes leave no column anyway.
    if (fx < 1 || fy < 1 || fx > 1e12 || fy > 1e12)
        return true;
    Plan p {&src, &dst, s, d, static_cast<int64_t>(fx), static_cast<int64_t>(fy), 0, 0, src.bytesPerPixel(), {}, {}, {},
        kernels ? kernels : &bilinearKernels()};
    p.startX = (int64_t(givenS.x) + givenS.w / 2) * kOne + p.stepX / 2 -
        p.stepX * ((int64_t(givenD.x) + givenD.w / 2) - d.x) - 8192;
    p.startY = (int64_t(givenS.y) + givenS.h / 2) * kOne + p.stepY / 2 -
        p.stepY * ((int64_t(givenD.y) + givenD.h / 2) - d.y) - 8192;
    if (!trim(p.startX, p.d.x, p.d.w, p.stepX, s.x, s.w) || !trim(p.startY, p.d.y, p.d.h, p.stepY, s.y, s.h))
        return true;
    if (p.stepX != kOne) {
        p.offsets.resize(static_cast<size_t>(p.d.w));
        p.weights.resize(static_cast<size_t>(p.d.w));
        for (int32_t j = 0; j < p.d.w; ++j) {
            const int64_t x = p.startX + int64_t(j) * p.stepX;
            p.offsets[static_cast<size_t>(j)] = static_cast<int32_t>(x / kOne) * p.bpp;
            p.weights[static_cast<size_t>(j)] = static_cast<uint16_t>(x & (kOne - 1));
        }
        if (p.bpp == 3 && p.kernels->horizontal24)
            p.quads = bilinearQuads(p.offsets.data(), p.weights.data(), p.d.w, src.stride);
    }
    const int threads = scalerThreads(processors, p.d.h);
    if (threads == 1) {
        scaleBand(p, 0, p.d.h);
        return true;
    }
    // Bands of h / n rows, the last one with the remainder; the plan is
    // shared read-only and every band writes its own rows.
    const int32_t band = p.d.h / threads;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(threads - 1));
    for (int k = 0; k < threads - 1; ++k)
        workers.emplace_back(scaleBand, std::cref(p), k * band, band);
    scaleBand(p, (threads - 1) * band, p.d.h - (threads - 1) * band);
    for (std::thread& t : workers)
        t.join();
    return true;
}

} // namespace quoril::graphics
