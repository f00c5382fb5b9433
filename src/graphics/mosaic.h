// The mosaic effect: cells of one colour averaged from three random samples
// of the source cell.
#pragma once

#include "graphics/page.h"
#include "graphics/rect.h"

#include <cstdint>

namespace quoril::graphics {

// The pseudo-random numbers of the mosaic (0..32767, the C library's
// generator), one per engine.
class MosaicRandom {
public:
    explicit MosaicRandom(uint32_t seed = 1) : m_state(seed) {}
    void seed(uint32_t seed) { m_state = seed; }
    int32_t next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

// Both pages 24-bit, the pair clipped, cell size n >= 1. The first column of
// cells starts at d.x + (d.w mod n) / 2 - n and the first row at
// d.y + (d.h mod n) / 2 - n; cells are cut to the rectangle. Each cell takes
// the per-channel mean of three source pixels picked at random inside the
// matching source cell (row, column, row, column, row, column).
void makeMosaic(const Page& src, Rect s, Page& dst, Rect d, int32_t n, MosaicRandom& random);

} // namespace quoril::graphics
