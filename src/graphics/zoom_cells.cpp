// Marking screen cells and the rectangles they cover.
#include "graphics/zoom_cells.h"

#include <algorithm>
#include <cmath>

namespace quoril::graphics {

void ZoomCells::mark(const Rect& r, int32_t pageW, int32_t pageH)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    // The edges are 64-bit so that a position plus a size near the integer limit cannot overflow.
    const int64_t left = r.x, right = int64_t(r.x) + r.w, top = r.y, bottom = int64_t(r.y) + r.h;
    for (int j = 0; j < kRows; ++j) {
        const int64_t y0 = int64_t(j) * pageH / kRows, y1 = int64_t(j + 1) * pageH / kRows;
        // The rectangle's top is above the cell's bottom and its bottom is
        // not above the cell's top.
        if (!(top < y1 && bottom >= y0))
            continue;
        for (int i = 0; i < kColumns; ++i) {
            const int64_t x0 = int64_t(i) * pageW / kColumns, x1 = int64_t(i + 1) * pageW / kColumns;
            // A rectangle that ends exactly on a cell's left edge marks that cell too. On a page
            // 640 wide, x 0 with width 40 marks columns 0 and 1.
            if (left < x1 && right >= x0)
                m_cells[static_cast<size_t>(j * kColumns + i)] = 1;
        }
    }
}

bool ZoomCells::any() const
{
    return std::any_of(m_cells.begin(), m_cells.end(), [](uint8_t c) { return c != 0; });
}

// Both edges come from the same formula, so neighbours share an edge and the last cell ends at the
// page edge. With a width of 100, the first four columns are 6, 6, 6 and 7 pixels wide.
Rect ZoomCells::cellRect(int column, int row, int32_t pageW, int32_t pageH)
{
    const int32_t x0 = static_cast<int32_t>(int64_t(column) * pageW / kColumns);
    const int32_t x1 = static_cast<int32_t>(int64_t(column + 1) * pageW / kColumns);
    const int32_t y0 = static_cast<int32_t>(int64_t(row) * pageH / kRows);
    const int32_t y1 = static_cast<int32_t>(int64_t(row + 1) * pageH / kRows);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rounds outwards so that partly covered pixels are included. The result is not clipped to the
// page: a cell 40 wide in column 0 at scale 1.5 starts at -3 and is 66 wide.
Rect ZoomCells::zoomRect(int column, int row, int32_t pageW, int32_t pageH, double scaleX, double scaleY)
{
    const Rect c = cellRect(column, row, pageW, pageH);
    const double x0 = std::floor((c.x - kMargin) * scaleX), y0 = std::floor((c.y - kMargin) * scaleY);
    const double x1 = std::ceil((c.x + c.w + kMargin) * scaleX), y1 = std::ceil((c.y + c.h + kMargin) * scaleY);
    auto clampInt = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); };
    return {clampInt(x0), clampInt(y0), clampInt(x1 - x0), clampInt(y1 - y0)};
}

} // namespace quoril::graphics
