// The line mask: one line of text as 8-bit coverage, 0 full ink, 255 empty.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quoril::text {

class LineMask {
public:
    // Recreated only when the size changes; filled with 255 either way.
    void prepare(int width, int height)
    {
        if (width != m_width || height != m_height) {
            m_width = width;
            m_height = height;
            m_bytes.assign(static_cast<size_t>(width) * height, 255);
        } else {
            std::fill(m_bytes.begin(), m_bytes.end(), uint8_t {255});
        }
    }
    void release()
    {
        m_width = m_height = 0;
        m_bytes.clear();
        m_bytes.shrink_to_fit();
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    uint8_t* row(int y) { return m_bytes.data() + static_cast<size_t>(y) * m_width; }
    const uint8_t* row(int y) const { return m_bytes.data() + static_cast<size_t>(y) * m_width; }
    uint8_t at(int x, int y) const { return row(y)[x]; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_bytes;
};

} // namespace quoril::text
