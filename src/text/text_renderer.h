// Measuring and rendering one line of text into the line mask: glyphs from
// the glyph cache or drawn four times oversampled and reduced with the fixed
// 4x4 filter, the mincho thickening and the bold filter.
#pragma once

#include "text/font_state.h"
#include "text/glyph_cache.h"
#include "text/glyph_rasterizer.h"
#include "text/line_mask.h"

#include <string_view>
#include <vector>

namespace quoril::text {

struct RenderOptions {
    int factor = 4;          // 1 (no anti-aliasing) or 4 (oversampled)
    bool smartCache = false; // "FONTCACHESMART" 1: no mincho thickening
    bool bold = false;       // the user setting "FontBold"
};

class TextRenderer {
public:
    TextRenderer(FaceCatalog& faces, GlyphCache& cache) : m_raster(faces), m_cache(cache) {}

    // Selects the font object of a state at a factor: f x height by
    // f x width (plus f/2 when the height is odd).
    void selectFont(const FontState& state, int factor);

    // Advance of one character for rendering: the cached one when the
    // state may use the cache, else the extent, reduced at factor 4 and one
    // pixel less for a single-byte character.
    int measureChar(const FontState& state, std::string_view ch, int factor);
    // The same without the single-byte correction (the layout's advances).
    int layoutAdvance(const FontState& state, std::string_view ch, int factor);
    // Total advance of a text; `advances` receives one per character.
    int measure(const FontState& state, std::string_view text, int factor, std::vector<int>* advances = nullptr);

    // Renders the text into the line mask (maskWidth wide, the state's
    // height tall). A width override >= 0 makes the total override + 1.
    // Returns the total advance. Glyphs the cache may hold are stored.
    int renderMask(const FontState& state, std::string_view text, const RenderOptions& options, int maskWidth,
                   int widthOverride = -1);

    LineMask& mask() { return m_mask; }
    GlyphRasterizer& rasterizer() { return m_raster; }

    // Draws and reduces one glyph of advance a at factor 4 into `out`
    // (a columns by height rows, stride outStride), as the pre-render does.
    void drawReduced(uint16_t key, int advance, int height, bool thicken, uint8_t* out, int outStride, int columns);

private:
    void drawPlain(uint16_t key, int advance, int height, bool thicken, uint8_t* out, int outStride, int columns);

    GlyphRasterizer m_raster;
    GlyphCache& m_cache;
    LineMask m_mask;
    std::vector<int> m_advances;
    std::vector<uint8_t> m_glyph;
};

// The 4x4 reduction of one block of a work bitmap: the sum of the sixteen
// samples plus the four central ones, divided by 20.
inline uint8_t reduceBlock(const uint8_t* rows[4], int column)
{
    int sum = 0;
    for (int r = 0; r < 4; ++r)
        sum += rows[r][column] + rows[r][column + 1] + rows[r][column + 2] + rows[r][column + 3];
    sum += rows[1][column + 1] + rows[1][column + 2] + rows[2][column + 1] + rows[2][column + 2];
    return static_cast<uint8_t>(sum / 20);
}

// The bold filter: each value becomes the least of itself, its right
// neighbour and the two below, in place, for all but the last row and column.
void thickenMask(LineMask& mask, int columns);

} // namespace quoril::text
