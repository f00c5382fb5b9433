// The 16 x 9 screen cells of the front page that wait to be rescaled into
// the zoom page, and the rectangles a cell covers on both pages.
#pragma once

#include "graphics/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quoril::graphics {

class ZoomCells {
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 9;
    // Pixels around each cell that are rescaled with it, so that the
    // bilinear edges of neighbouring cells meet.
    static constexpr int kMargin = 2;

    // Marks every cell that `r` (front-page pixels of a pageW x pageH page)
    // touches.
    void mark(const Rect& r, int32_t pageW, int32_t pageH);
    void markAll() { m_cells.fill(1); }
    void clear() { m_cells.fill(0); }
    bool marked(int column, int row) const { return m_cells[static_cast<size_t>(row * kColumns + column)] != 0; }
    void unmark(int column, int row) { m_cells[static_cast<size_t>(row * kColumns + column)] = 0; }
    bool any() const;

    // The front-page pixels of a cell: columns [i x pageW / 16, (i + 1) x
    // pageW / 16), rows likewise with 9.
    static Rect cellRect(int column, int row, int32_t pageW, int32_t pageH);
    // The zoom-page pixels a cell and its margin cover at the given scales.
    static Rect zoomRect(int column, int row, int32_t pageW, int32_t pageH, double scaleX, double scaleY);

private:
    std::array<uint8_t, kColumns * kRows> m_cells {};
};

} // namespace quoril::graphics
