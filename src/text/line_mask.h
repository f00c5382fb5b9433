// The line mask: one line of text as an 8-bit page of coverage, 0 full ink,
// 255 empty, that the blend passes lay onto the output page.
#pragma once

#include "graphics/page.h"

#include <cstdint>

namespace quoril::text {

// The mask is a page of its own, never in the live list, so scripts cannot
// reach or release it.
class LineMask {
public:
    // Recreated only when the size changes; all 255 afterwards either way.
    // `columns` (all when negative) are the ones the next line may ink: a
    // line covers only the start of the mask, so only what the last line
    // inked and the next may ink is cleared.
    void prepare(int width, int height, int columns = -1);
    void release();
    int width() const { return m_page.memory ? m_page.width : 0; }
    int height() const { return m_page.memory ? m_page.height : 0; }
    int stride() const { return m_page.stride; }
    uint8_t* row(int y) { return m_page.row(y); }
    const uint8_t* row(int y) const { return m_page.row(y); }
    uint8_t at(int x, int y) const { return m_page.row(y)[x]; }
    const graphics::Page& page() const { return m_page; }

private:
    graphics::Page m_page;
    int m_inked = 0; // columns that may hold ink since the last clearing
};

} // namespace quoril::text
