// The fonts of one engine: the fontout pen stack, the anti-aliasing mode,
// the glyph cache with its files, registered font files, and MeasureText
// and RenderText onto pages.
#pragma once

#include "text/face_catalog.h"
#include "text/font_state.h"
#include "text/glyph_cache.h"
#include "text/text_renderer.h"
#include "text/text_services.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quoril::text {

class FontSystem {
public:
    explicit FontSystem(const TextServices& services);
    // Saves a changed glyph cache (the end of the run).
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    const TextServices& services() const { return m_services; }
    FaceCatalog& faces() { return m_faces; }
    GlyphCache& cache() { return m_cache; }
    TextRenderer& renderer() { return m_renderer; }

    // 0: no anti-aliasing; 2: none while skipping; anything else: always.
    int antialiasMode() const { return m_antialias; }
    void setAntialiasMode(int mode) { m_antialias = mode; }
    // The oversampling factor the mode gives now (1 or 4).
    int factor() const;
    // Whether the glyph cache matches the state's face and size at the
    // current factor; stores it in the state's cacheUsable.
    void updateCacheUsable(FontState& state) const;

    // Total advance of the text; `advances` receives one per character.
    int MeasureText(const FontState& state, std::string_view text, std::vector<int>* advances = nullptr);
    // Draws one line at the state's pen onto the page with the decoration
    // passes and the text pass, marks what was drawn as changed, and
    // returns the total advance. `drawn` receives x, y, width and height,
    // the decoration included. A width override >= 0 makes the advance
    // override + 1.
    int RenderText(const FontState& state, graphics::Page& page, std::string_view text,
                   graphics::Rect* drawn = nullptr, int widthOverride = -1);
    // Frees the line mask (the game reset).
    void releaseLineMask() { m_renderer.mask().release(); }

    // The fontout pen of a script thread (its serial number): the top of the
    // thread's stack; an empty stack first gets a default record on the
    // front page. A freed thread's stack goes with dropPens.
    using PenOwner = uint64_t;
    FontState& pen(PenOwner owner = 0);
    void pushPen(PenOwner owner = 0);
    void popPen(PenOwner owner = 0);
    size_t penDepth(PenOwner owner = 0) const;
    void dropPens(PenOwner owner) { m_pens.erase(owner); }

    // Draws text with the pen (fontout): with a box, aligned in it (-2
    // right, -1 left, anything else centred) and centred vertically. The
    // pen's x advances. False when the pen's page is not live.
    bool fontout(std::string_view text, bool boxed, int boxWidth, int boxHeight, int align, PenOwner owner = 0);

    // Saves the current cache, then selects the one for the face (CP932)
    // at 4 x height by 4 x width, loading its file when there is one. An
    // empty face selects none.
    void selectCache(std::string_view face, int height, int width);
    // Writes the cache file when glyphs were added and writing is allowed.
    void saveCache();
    // The cache file name of a face and size for the "FONTCACHESMART" mode.
    std::string cacheFileName(std::string_view face, int cacheWidth, int cacheHeight) const;

    // Builds the cache file of a face and size from the built-in character
    // list unless it exists already; `progress` hears (done, total).
    // Returns true when a file was written.
    bool prerender(std::string_view face, int height, int width,
                   const std::function<void(int, int)>& progress = {});

    // The start-up pre-render of the two faces the settings file names
    // ("FC_NAME", "FC_HEIGHT", "FC_WIDTH", and the same with "2"). Returns
    // the number of files written.
    int prerenderFromSettings(const std::function<void(int, int)>& progress = {});

    // Registers a font file for the run: the name as given, else
    // "font\name". False when neither exists.
    bool loadFont(std::string_view name);
    const std::vector<std::string>& registeredFonts() const { return m_registered; }

    // The font names the configuration offers for selection (0x321717D1).
    void addSelectableName(std::string_view name);
    const std::vector<std::string>& selectableNames() const { return m_selectable; }

private:
    bool smartCache() const;
    bool writesAllowed() const;
    std::string savePath(const std::string& engineName) const;
    void blendPass(graphics::Page& page, int x, int y, int w, int h, int32_t colour);

    TextServices m_services;
    FaceCatalog m_faces;
    GlyphCache m_cache;
    TextRenderer m_renderer;
    int m_antialias = 1;
    std::unordered_map<PenOwner, std::vector<FontState>> m_pens;
    std::vector<std::string> m_registered;
    std::vector<std::string> m_selectable;
};

// The characters the start-up pre-render draws: punctuation, kana and the
// first kanji of the code page, 2222 double-byte characters in CP932.
std::string_view prerenderCharacters();

} // namespace quoril::text
