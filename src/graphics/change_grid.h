// The change grid of one target page: which cells must be redrawn in the
// next frame.
#pragma once

#include "graphics/rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quoril::graphics {

// Cells have a size fixed by the configured client size, not by the page:
// the client area is 16 x 9 cells.
struct CellSize {
    int32_t width = 40;
    int32_t height = 54;

    static CellSize forClient(int32_t clientWidth, int32_t clientHeight)
    {
        return {(clientWidth + 15) / 16, (clientHeight + 8) / 9};
    }
};

struct ChangeGrid {
    int32_t page = 0; // the target page's handle
    // Sprites that target the page, plus one while it is the front page.
    int32_t users = 0;
    bool dirty = false;
    int32_t columns = 0;
    int32_t rows = 0;
    // One byte per cell, row by row; non-zero = marked.
    std::vector<uint8_t> cells;
    // Made by the global initialisation: survives when unused.
    bool kept = false;

    ChangeGrid(int32_t pageHandle, int32_t pageWidth, int32_t pageHeight, CellSize cell)
        : page(pageHandle), columns((pageWidth + cell.width - 1) / cell.width),
          rows((pageHeight + cell.height - 1) / cell.height),
          cells(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0)
    {}

    // Marks every cell the rectangle overlaps. Rectangles that miss the
    // grid entirely mark nothing: they cannot change what is shown.
    void mark(const Rect& r, CellSize cell)
    {
        if (r.w <= 0 || r.h <= 0)
            return;
        int64_t right = int64_t(r.x) + r.w - 1, bottom = int64_t(r.y) + r.h - 1;
        if (right < 0 || bottom < 0 || int64_t(r.x) >= int64_t(columns) * cell.width ||
            int64_t(r.y) >= int64_t(rows) * cell.height)
            return;
        auto limit = [](int64_t v, int32_t last) { return static_cast<int32_t>(v < 0 ? 0 : v > last ? last : v); };
        int32_t c0 = limit(r.x / cell.width, columns - 1), c1 = limit(right / cell.width, columns - 1);
        int32_t r0 = limit(r.y / cell.height, rows - 1), r1 = limit(bottom / cell.height, rows - 1);
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t c = c0; c <= c1; ++c)
                cells[static_cast<size_t>(row) * columns + c] = 1;
        dirty = true;
    }
    bool marked(int32_t column, int32_t row) const { return cells[static_cast<size_t>(row) * columns + column] != 0; }
};

} // namespace quoril::graphics
