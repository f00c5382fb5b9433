// Line rendering into the line mask.
#include "text/text_renderer.h"

#include "text/text_chars.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quoril::text {

namespace {

// Renders a line of text into a mask where 255 is blank paper and lower values are ink. renderMask
// first measures the text, leaving one advance per character in m_advances, then copies each glyph
// from the cache or draws it through the shared rasterizer. Newly drawn glyphs go into the cache
// before the bold filter runs over the line, so cached glyphs stay free of it.
constexpr std::array<uint8_t, 4> kPaper = {255, 255, 255, 255};

// One row of a cached glyph into the mask. Glyph rows are a few dozen bytes,
// where a library copy costs more in its call than in the copying; fixed
// pieces become plain moves.
inline void copyGlyphRow(uint8_t* dst, const uint8_t* src, int n)
{
    // After the loop fewer than 16 bytes remain, so each smaller size is needed at most once: 31
    // bytes go as 16 + 8 + 4 + 2 + 1.
    int c = 0;
    for (; c + 16 <= n; c += 16)
        std::memcpy(dst + c, src + c, 16);
    if (c + 8 <= n) {
        std::memcpy(dst + c, src + c, 8);
        c += 8;
    }
    if (c + 4 <= n) {
        std::memcpy(dst + c, src + c, 4);
        c += 4;
    }
    if (c + 2 <= n) {
        std::memcpy(dst + c, src + c, 2);
        c += 2;
    }
    if (c < n)
        dst[c] = src[c];
}

} // namespace

void TextRenderer::selectFont(const FontState& state, int factor)
{
    // Half a pixel of width goes with an odd height: height 25 and width 12 give 100 by 50 at
    // factor 4. At factor 1 the extra is 1 / 2 = 0.
    int width = factor * state.width + ((state.height & 1) ? factor / 2 : 0);
    m_raster.select(state.face, factor * state.height, width);
}

int TextRenderer::layoutAdvance(const FontState& state, std::string_view ch, int factor)
{
    const uint16_t key = glyphKey(ch);
    if (state.cacheUsable) {
        if (int a = m_cache.advance(key))
            return a;
    }
    selectFont(state, factor);
    const int e = m_raster.extent(key);
    // Rounds up to whole pixels: an extent of 49 gives 13.
    return factor == 4 ? (e + 3) / 4 : e;
}

int TextRenderer::measureChar(const FontState& state, std::string_view ch, int factor)
{
    const uint16_t key = glyphKey(ch);
    if (state.cacheUsable) {
        if (int a = m_cache.advance(key))
            return a;
    }
    selectFont(state, factor);
    const int e = m_raster.extent(key);
    if (factor != 4)
        return e;
    // An extent of 49 gives 13 for a double-byte character and 12 for a single-byte one. A
    // single-byte extent of 4 gives 0, and renderMask then passes over the character.
    return (e + 3) / 4 - (isDoubleByteKey(key) ? 0 : 1);
}

int TextRenderer::measure(const FontState& state, std::string_view text, int factor, std::vector<int>* advances)
{
    if (advances)
        advances->clear();
    int total = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t len = charBytes(text, i);
        const int a = measureChar(state, text.substr(i, len), factor);
        total += a;
        if (advances)
            advances->push_back(a);
        i += len;
    }
    return total;
}

void TextRenderer::drawReduced(uint16_t key, int a, int height, bool thicken, uint8_t* out, int outStride,
                               int columns)
{
    m_raster.clearWork();
    // The sampled window runs from 2a to 6a, with 4a as its middle: for a = 12 it is 24 to 72, and
    // the glyph is placed at 49.
    m_raster.draw(key, 4 * a + 1, 1);
    // The extra draws go into the same work bitmap without clearing it, so the strokes of all four
    // offsets add up.
    if (thicken) {
        m_raster.draw(key, 4 * a - 1, 1);
        m_raster.draw(key, 4 * a + 1, -1);
        m_raster.draw(key, 4 * a - 1, -1);
    }
    const int workWidth = m_raster.workWidth();
    const int workHeight = m_raster.workHeight();
    for (int r = 0; r < height; ++r) {
        const uint8_t* rows[4];
        for (int k = 0; k < 4; ++k) {
            const int y = 4 * r + k;
            rows[k] = y < workHeight ? m_raster.workRow(y) : kPaper.data();
        }
        uint8_t* dst = out + static_cast<ptrdiff_t>(r) * outStride;
        for (int c = 0; c < columns; ++c) {
            const int x = 2 * a + 4 * c;
            // kPaper holds just four samples and must not be indexed at x. Testing the last row is
            // enough, since the rows above it lie inside whenever it does.
            if (x + 4 <= workWidth && rows[3] != kPaper.data()) {
                dst[c] = reduceBlock(rows, x);
                continue;
            }
            // A block that reaches past the work bitmap counts its outside
            // samples as paper.
            int sum = 0;
            // The weights match reduceBlock. With the two right columns outside and ink of 0
            // elsewhere, the sum is 8 * 255 + 2 * 255 = 2550, which gives 127.
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < 4; ++j) {
                    const int v = (x + j < workWidth && 4 * r + k < workHeight) ? rows[k][x + j] : 255;
                    sum += v;
                    if ((k == 1 || k == 2) && (j == 1 || j == 2))
                        sum += v;
                }
            }
            dst[c] = static_cast<uint8_t>(sum / 20);
        }
    }
}

void TextRenderer::drawPlain(uint16_t key, int a, int height, bool thicken, uint8_t* out, int outStride, int columns)
{
    m_raster.clearWork();
    m_raster.draw(key, a, 0);
    if (thicken)
        m_raster.draw(key, a + 1, 0);
    const int workWidth = m_raster.workWidth();
    const int rows = std::min(height, m_raster.workHeight());
    for (int r = 0; r < rows; ++r) {
        const uint8_t* src = m_raster.workRow(r);
        uint8_t* dst = out + static_cast<ptrdiff_t>(r) * outStride;
        for (int c = 0; c < columns; ++c) {
            // The window starts at a / 2, so that the drawing position a is its middle.
            const int x = a / 2 + c;
            dst[c] = x < workWidth ? src[x] : 255;
        }
    }
}

int TextRenderer::renderMask(const FontState& state, std::string_view text, const RenderOptions& options,
                             int maskWidth, int widthOverride)
{
    if (text.empty())
        return 0;
    const int height = std::max(state.height, 1);
    const int measured = measure(state, text, options.factor, &m_advances);
    // An override of 0 gives a total of 1; a negative one keeps the measured width.
    const int total = widthOverride >= 0 ? widthOverride + 1 : measured;
    m_mask.prepare(std::max(maskWidth, 1), height, std::max(measured, total));

    // measure selects no font when all advances come from the cache, yet a cached glyph that does
    // not fit is drawn anew below and needs this state's font.
    selectFont(state, options.factor);
    const bool thicken = state.mincho && !options.smartCache;
    const int factor = options.factor;
    int x = 0;
    size_t ci = 0;
    for (size_t i = 0; i < text.size(); ++ci) {
        const size_t len = charBytes(text, i);
        const uint16_t key = glyphKey(text.substr(i, len));
        i += len;
        const int a = m_advances[ci];
        const int remaining = m_mask.width() - x;
        if (remaining <= 0)
            break;
        const bool fits = a <= remaining;
        if (a <= 0) {
            continue;
        }
        auto cached = state.cacheUsable ? m_cache.glyph(key) : std::nullopt;
        // The copy writes full rows of a bytes, so a glyph cut by the right edge has to be drawn
        // with fewer columns instead.
        if (cached && m_mask.height() >= cached->height && fits) {
            // Byte stores may alias the mask's own fields: its place and
            // stride are read once, not after every row.
            uint8_t* dst = m_mask.row(0) + x;
            const ptrdiff_t stride = m_mask.stride();
            const uint8_t* src = cached->rows;
            for (int r = 0; r < cached->height; ++r, dst += stride, src += a)
                copyGlyphRow(dst, src, a);
            x += a;
            continue;
        }
        const int columns = std::min(a, remaining);
        if (factor == 4)
            drawReduced(key, a, height, thicken, m_mask.row(0) + x, m_mask.stride(), columns);
        else
            drawPlain(key, a, height, thicken, m_mask.row(0) + x, m_mask.stride(), columns);
        // Only a whole glyph may be stored: one clipped at the edge would come back cut in later
        // lines. Its rows are packed a bytes apart, as the copy above reads them.
        if (state.cacheUsable && !cached && fits && m_mask.height() >= m_cache.glyphHeight()) {
            const int h = m_cache.glyphHeight();
            m_glyph.resize(static_cast<size_t>(a) * h);
            for (int r = 0; r < h; ++r)
                std::copy_n(m_mask.row(r) + x, a, m_glyph.data() + static_cast<ptrdiff_t>(r) * a);
            m_cache.store(key, a, m_glyph);
        }
        x += a;
    }
    if (options.bold)
        thickenMask(m_mask, std::min(total, m_mask.width()));
    // The total is not clipped and may exceed the mask's width.
    return total;
}

void thickenMask(LineMask& mask, int columns)
{
    columns = std::min(columns, mask.width());
    for (int r = 0; r + 1 < mask.height(); ++r) {
        uint8_t* row = mask.row(r);
        const uint8_t* below = mask.row(r + 1);
        // Going down and to the right, each step reads neighbours that are still unchanged, so ink
        // spreads one pixel up and left. The opposite order would smear it across the line.
        for (int c = 0; c + 1 < columns; ++c)
            row[c] = std::min({row[c], row[c + 1], below[c], below[c + 1]});
    }
}

} // namespace quoril::text
