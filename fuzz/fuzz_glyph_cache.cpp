// Fuzz target: the ".fcd" glyph cache reader, then every glyph it accepts.
#include "text/glyph_cache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quoril::text::GlyphCache cache;
    cache.loadBytes({data, size}, "face", 40, 80);
    unsigned sum = 0;
    for (unsigned k = 0; k < quoril::text::GlyphCache::kKeys; ++k) {
        if (auto g = cache.glyph(static_cast<uint16_t>(k)))
            sum += g->rows[g->advance * g->height - 1];
    }
    // Whatever was loaded can take new glyphs.
    uint8_t rows[20 * 20] = {};
    cache.store(0x41, 20, rows);
    return static_cast<int>(sum & 0);
}
