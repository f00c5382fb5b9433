// The line mask's memory.
#include "text/line_mask.h"

#include "base/out_of_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quoril::text {

// Gives the next line of text an empty mask, reusing the memory while the size stays the same.
// prepare() has to run before rows are written, and m_inked carries the columns one line may ink
// over to the next call.
void LineMask::prepare(int width, int height, int columns)
{
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    if (!m_page.memory || width != m_page.width || height != m_page.height) {
        const int64_t stride = graphics::strideFor(width, true);
        void* memory = std::malloc(static_cast<size_t>(stride) * static_cast<size_t>(height));
        if (!memory)
            base::outOfMemory("malloc");
        m_page.memory.reset(static_cast<uint8_t*>(memory));
        m_page.bits = m_page.memory.get();
        m_page.width = width;
        m_page.height = height;
        m_page.stride = static_cast<int32_t>(stride);
        m_page.is8bit = true;
        // malloc() leaves the bytes undefined, so the full width counts as inked and is cleared
        // below.
        m_inked = width;
    }
    const int next = columns < 0 || columns > width ? width : columns;
    // After a line of 300 columns, a line of 120 still clears 300, or the old ink would show.
    const int clear = std::max(next, m_inked);
    if (clear >= width) {
        std::memset(m_page.bits, 255, m_page.byteCount());
    } else {
        for (int y = 0; y < height; ++y)
            std::memset(m_page.row(y), 255, static_cast<size_t>(clear));
    }
    m_inked = next;
}

void LineMask::release()
{
    m_page.memory.reset();
    m_page.bits = nullptr;
    m_page.width = m_page.height = 1;
    m_page.stride = 4;
}

} // namespace quoril::text
