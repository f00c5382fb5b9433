// Fonts of one engine: pens, the glyph cache and its files, rendering onto
// pages.
#include "text/font_system.h"

#include "base/cp932.h"
#include "base/sjis_text.h"
#include "graphics/blend_kernels.h"
#include "graphics/clip.h"
#include "text/decoration.h"
#include "text/text_chars.h"

#include <algorithm>

namespace quoril::text {

namespace {

// An engine name (CP932, '\\' or '/') as a UTF-8 path with '/' separators;
// converted first, so a trail byte 0x5C is never taken for a separator.
std::string fileSystemPath(std::string_view engineName)
{
    std::string path = base::cp932ToUtf8(engineName);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

} // namespace

// m_renderer is built from m_faces and m_cache, so those two have to stay declared before it in
// the class.
FontSystem::FontSystem(const TextServices& services)
    : m_services(services), m_faces(services.log), m_renderer(m_faces, m_cache)
{
}

FontSystem::~FontSystem() { saveCache(); }

// Mode 2 asks the skipping service on each call, so the factor can change between two calls
// without a mode change. Without that service mode 2 gives 4.
int FontSystem::factor() const
{
    if (m_antialias == 0)
        return 1;
    if (m_antialias == 2 && m_services.skipping && m_services.skipping())
        return 1;
    return 4;
}

// At factor 4 a style 20 high and 10 wide matches a cache of 80 by 40. At factor 1 a style of 80
// by 40 would match that same cache, which is why MeasureText and RenderText clear the flag in
// their own copy when the factor is not 4.
void FontSystem::updateCacheUsable(FontState& state) const
{
    const int f = factor();
    state.cacheUsable = m_cache.selected() && f * state.height == m_cache.cacheHeight() &&
        f * state.width == m_cache.cacheWidth() && state.face == m_cache.face();
}

bool FontSystem::smartCache() const { return m_services.settings.gameInt("FONTCACHESMART", 0) == 1; }
bool FontSystem::writesAllowed() const { return m_services.settings.gameInt("LOADSAVEDISABLE", 0) != 1; }

int FontSystem::MeasureText(const FontState& state, std::string_view text, std::vector<int>* advances)
{
    const int f = factor();
    if (f != 4 && state.cacheUsable) {
        // Cached glyphs are four-times glyphs: at factor 1 they are not used.
        FontState plain = state;
        plain.cacheUsable = 0;
        return m_renderer.measure(plain, text, f, advances);
    }
    return m_renderer.measure(state, text, f, advances);
}

void FontSystem::blendPass(graphics::Page& page, int x, int y, int w, int h, int32_t colour)
{
    // Source and target are clipped as a pair, so the mask stays in register with the page when
    // the text hangs over an edge. The top byte of the colour is cleared before the fill.
    graphics::Rect src {0, 0, w, h};
    graphics::Rect dst {x, y, w, h};
    if (!graphics::clipRectPair(m_renderer.mask().page(), src, page, dst))
        return;
    graphics::maskFill(m_renderer.mask().page(), src, page, dst, static_cast<uint32_t>(colour) & 0xFFFFFF);
}

int FontSystem::RenderText(const FontState& state, graphics::Page& page, std::string_view text, graphics::Rect* drawn,
                           int widthOverride)
{
    // Set before the early return, so that empty text reports an empty rectangle at the pen and
    // not stale values.
    if (drawn)
        *drawn = {state.x, state.y, 0, 0};
    if (text.empty())
        return 0;
    RenderOptions options;
    options.factor = factor();
    options.smartCache = smartCache();
    options.bold = m_services.settings.userInt("FontBold", 0) != 0;
    FontState use = state;
    if (options.factor != 4)
        use.cacheUsable = 0;

    // The mask is as wide as the screen; text past its edge is cut there.
    int maskWidth = 640;
    // The 640 above stands when there is no front page service or its page is not found.
    if (m_services.frontPage) {
        if (graphics::Page* front = m_services.graphics.pages().find(m_services.frontPage()))
            maskWidth = front->width;
    }
    const int total = m_renderer.renderMask(use, text, options, maskWidth, widthOverride);
    const LineMask& mask = m_renderer.mask();
    // The advance can be larger than the mask, so the blended width is limited to what the mask
    // holds; the returned advance stays unlimited.
    const int w = std::min(total, mask.width());
    const int h = mask.height();

    const bool shadow = m_services.settings.userInt("FontShadow", 1) != 0;
    const bool outline = m_services.settings.userInt("Fuchidori", 1) != 0;
    const DecorationPlan plan = planDecoration(state.decoration, state.height, shadow, outline);
    // The decoration passes reuse the one mask, shifted and coloured by the plan. They have to run
    // before the text pass, which would otherwise be covered by them.
    for (const MaskPass& p : plan.passes)
        blendPass(page, state.x + p.dx, state.y + p.dy, w, h, p.colour);
    blendPass(page, state.x, state.y, w, h, state.colour);

    const graphics::Rect rect {state.x, state.y, total + plan.extraWidth, state.height + plan.extraHeight};
    m_services.graphics.markChanged(page, rect);
    if (drawn)
        *drawn = rect;
    return total;
}

// The reference points into the owner's vector: pushing, popping or dropping pens of the same
// owner can invalidate it, so fetch it again after such a call.
FontState& FontSystem::pen(PenOwner owner)
{
    std::vector<FontState>& stack = m_pens[owner];
    if (stack.empty())
        pushPen(owner);
    return stack.back();
}

void FontSystem::pushPen(PenOwner owner)
{
    // A pushed record starts from the defaults on the current front page; it does not inherit from
    // the pen below it.
    FontState s = FontState::defaults();
    s.page = m_services.frontPage ? m_services.frontPage() : 0;
    m_pens[owner].push_back(s);
}

// Popping an unknown or empty stack does nothing. After the last record is gone, the next pen()
// call starts a new default one.
void FontSystem::popPen(PenOwner owner)
{
    auto it = m_pens.find(owner);
    if (it != m_pens.end() && !it->second.empty())
        it->second.pop_back();
}

size_t FontSystem::penDepth(PenOwner owner) const
{
    auto it = m_pens.find(owner);
    return it == m_pens.end() ? 0 : it->second.size();
}

bool FontSystem::fontout(std::string_view text, bool boxed, int boxWidth, int boxHeight, int align, PenOwner owner)
{
    FontState& p = pen(owner);
    graphics::Page* page = m_services.graphics.pages().find(p.page);
    if (!page)
        return false;
    if (!boxed) {
        p.x += RenderText(p, *page, text);
        return true;
    }
    // With a box 200 wide and text of 80, -2 moves x by 120, -1 by 0 and other values by 60. Text
    // wider than the box gives a negative shift: 80 centred in 60 starts 10 to the left.
    const int total = MeasureText(p, text);
    if (align == -2)
        p.x += boxWidth - total;
    else if (align != -1)
        p.x += (boxWidth - total) / 2;
    const int savedY = p.y;
    // The vertical shift holds for this drawing alone: a height of 20 in a box of 40 draws 10
    // lower, then y is put back. The shift in x stays, and the text advance is added to it.
    p.y += (boxHeight - p.height) / 2;
    p.x += RenderText(p, *page, text);
    p.y = savedY;
    return true;
}

std::string FontSystem::cacheFileName(std::string_view face, int cacheWidth, int cacheHeight) const
{
    return GlyphCache::fileName(face, cacheWidth, cacheHeight, smartCache());
}

std::string FontSystem::savePath(const std::string& engineName) const
{
    std::string folder = m_services.saveFolder ? m_services.saveFolder() : std::string("savedata");
    return folder + "/" + fileSystemPath(engineName);
}

void FontSystem::selectCache(std::string_view face, int height, int width)
{
    // Saving has to come before release, which clears the face, the sizes and the changed mark
    // that saveCache needs.
    saveCache();
    m_cache.release();
    if (face.empty())
        return;
    const int cw = 4 * width;
    const int ch = 4 * height;
    // From here an empty cache of this face and size is selected, so the returns below leave
    // something that glyphs can be stored in. Height 20 and width 10 give 80 by 40, and a file
    // name ending in _040x080.fcd.
    m_cache.reset(face, cw, ch);
    const std::string name = cacheFileName(m_cache.face(), cw, ch);

    std::unique_ptr<platform::InputFile> file;
    uint64_t size = 0;
    std::string where;
    // The game's own files come first; the save folder is looked at when they do not have the
    // name.
    if (m_services.gameFiles.exists(name)) {
        // The size of the file that was opened: the lookup's own size query
        // skips the stream and voice folders for names that are not sounds.
        if (auto opened = m_services.gameFiles.probeWithSize(name)) {
            file = std::move(opened->stream);
            size = opened->size;
        }
        where = fileSystemPath(name);
    } else {
        where = savePath(name);
        if (auto info = m_services.files.stat(where); info && !info->isDirectory) {
            file = m_services.files.openRead(where);
            size = info->size;
        }
    }
    if (!file)
        return; // no file yet: an empty cache, nothing to report
    // A failed load leaves the cache empty but selected for this face and size, so the log line is
    // all that is needed here.
    const GlyphCache::LoadResult r = m_cache.load(*file, size, m_cache.face(), cw, ch);
    if (r != GlyphCache::LoadResult::Loaded && m_services.log)
        m_services.log("glyph cache " + where + " ignored: " + describe(r) +
                       "; it is built again");
}

void FontSystem::saveCache()
{
    if (!m_cache.selected() || !m_cache.changed() || !writesAllowed())
        return;
    const std::string name = cacheFileName(m_cache.face(), m_cache.cacheWidth(), m_cache.cacheHeight());
    const std::string folder = m_services.saveFolder ? m_services.saveFolder() : std::string("savedata");
    m_services.files.createDirectories(folder);
    const std::string path = savePath(name);
    if (!m_services.files.writeFileAtomic(path, m_cache.fileBytes(), false)) {
        if (m_services.log)
            m_services.log("glyph cache " + path + " could not be written");
        return;
    }
    // Reached after a successful write only: a failed one keeps the changed mark, so a later
    // saveCache tries again.
    m_cache.markSaved();
}

bool FontSystem::prerender(std::string_view face, int height, int width, const std::function<void(int, int)>& progress)
{
    if (face.empty() || !fontSizeInRange(height, width))
        return false;
    const int cw = 4 * width;
    const int ch = 4 * height;
    // Cut to the same length as GlyphCache::resetNames does, so the file name agrees with the one
    // selectCache looks for.
    std::string faceName(base::prefixWithin(face, GlyphCache::kFaceBytes - 1));
    const std::string path = savePath(cacheFileName(faceName, cw, ch));
    if (m_services.files.stat(path))
        return false;

    // A separate cache and renderer keep this work out of the selected cache; the face catalogue
    // is shared.
    GlyphCache built;
    built.reset(faceName, cw, ch);
    TextRenderer renderer(m_faces, built);
    GlyphRasterizer& raster = renderer.rasterizer();
    // An odd height widens the request by 2: height 25 and width 12 ask for 100 by 50, height 24
    // and width 12 for 96 by 48.
    raster.select(faceName, 4 * height, 4 * width + ((height & 1) ? 2 : 0));
    const bool thicken = isMinchoFace(faceName) && !smartCache();
    const std::string_view list = prerenderCharacters();
    const int total = static_cast<int>(list.size() / 2);
    std::vector<uint8_t> glyph;
    for (int i = 0; i < total; ++i) {
        const uint16_t key = glyphKey(list.substr(2 * static_cast<size_t>(i), 2));
        // Rounds the four-times extent up to whole pixels: 76 gives 19 and 77 gives 20. The
        // advance is stored in a byte where 0 means no glyph, hence the range test below.
        const int a = (raster.extent(key) + 3) / 4;
        if (a > 0 && a <= 255) {
            glyph.assign(static_cast<size_t>(a) * height, 255);
            renderer.drawReduced(key, a, height, thicken, glyph.data(), a, a);
            built.store(key, a, glyph);
        }
        // Reports the first character, then one in 64, and also the last, so that the caller sees
        // done reach total.
        if (progress && (i % 64 == 0 || i + 1 == total))
            progress(i + 1, total);
    }
    if (!writesAllowed())
        return false;
    const std::string folder = m_services.saveFolder ? m_services.saveFolder() : std::string("savedata");
    m_services.files.createDirectories(folder);
    return m_services.files.writeFileAtomic(path, built.fileBytes(), false);
}

int FontSystem::prerenderFromSettings(const std::function<void(int, int)>& progress)
{
    base::SettingsAccess& s = m_services.settings;
    int written = 0;
    // The empty suffix reads the plain keys and "2" the second set. A face that is not configured
    // comes back empty and prerender refuses it, adding 0 to the count.
    for (const char* suffix : {"", "2"}) {
        const std::string key(suffix);
        const std::string face = s.gameText("FC_NAME" + key, "");
        written += prerender(face, s.gameInt("FC_HEIGHT" + key, 0), s.gameInt("FC_WIDTH" + key, 0), progress);
    }
    return written;
}

bool FontSystem::loadFont(std::string_view name)
{
    // The name as given wins over the font folder. A candidate that does not resolve, or that is a
    // directory, is passed over, and the resolved path is what gets registered.
    for (std::string candidate : {fileSystemPath(name), "font/" + fileSystemPath(name)}) {
        if (candidate.empty())
            continue;
        auto found = m_services.files.resolve(candidate);
        if (!found)
            continue;
        auto info = m_services.files.stat(*found);
        if (!info || info->isDirectory)
            continue;
        m_registered.push_back(*found);
        m_faces.addFontFile(*found);
        return true;
    }
    return false;
}

void FontSystem::addSelectableName(std::string_view name)
{
    m_selectable.emplace_back(base::prefixWithin(name, FontState::kMaxFaceBytes));
}

} // namespace quoril::text
