// Glyph outlines through FreeType: sizes from the cell height and the
// half-width width, extents from hinted advances, glyphs drawn in ink.
#include "text/glyph_rasterizer.h"

#include "base/cp932.h"
#include "text/text_chars.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace quoril::text {

namespace {

// Turns 16-bit CP932 keys into pixels: a key becomes a Unicode character, then a glyph index of
// the open face, then a hinted one-bit glyph copied as 0 bytes into the work bitmap. select() must
// come first, as it sets the size, ascent and bitmap that extent() and draw() use. Extents last
// until the face or size changes; the Unicode mapping does not depend on the face and is kept for
// good. With no face open, extents are 0 and draw() does nothing.
constexpr char32_t kUnknown = 0xFFFFFFFF;
constexpr char32_t kNoChar = 0;

// Decodes the first character only; an empty string or a sequence cut short gives kNoChar. The
// bytes E3 81 82 give 0x3000 | 0x40 | 0x02 = 0x3042.
char32_t decodeUtf8(const std::string& s)
{
    if (s.empty())
        return kNoChar;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned c = b(0);
    if (c < 0x80)
        return c;
    if ((c & 0xE0) == 0xC0 && s.size() >= 2)
        return (c & 0x1F) << 6 | (b(1) & 0x3F);
    if ((c & 0xF0) == 0xE0 && s.size() >= 3)
        return (c & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if ((c & 0xF8) == 0xF0 && s.size() >= 4)
        return (c & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    return kNoChar;
}

} // namespace

GlyphRasterizer::GlyphRasterizer(FaceCatalog& faces)
    : m_faces(faces), m_extents(65536, -1), m_unicode(65536, kUnknown)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0)
        m_library = lib;
}

GlyphRasterizer::~GlyphRasterizer()
{
    // FT_Done_FreeType() also destroys the library's faces, so the face has to be closed while the
    // library still exists.
    closeFace();
    if (m_library)
        FT_Done_FreeType(m_library);
}

void GlyphRasterizer::closeFace()
{
    if (m_face)
        FT_Done_Face(m_face);
    m_face = nullptr;
    m_facePath.clear();
    m_faceIndex = -1;
}

void GlyphRasterizer::openFace(const std::string& path, int index)
{
    if (m_face && path == m_facePath && index == m_faceIndex)
        return;
    closeFace();
    FT_Face face = nullptr;
    if (!m_library || FT_New_Face(m_library, path.c_str(), index, &face) != 0)
        return;
    m_face = face;
    m_facePath = path;
    m_faceIndex = index;
}

void GlyphRasterizer::select(std::string_view face, int height, int width)
{
    height = std::max(height, 1);
    width = std::max(width, 1);
    if (m_face && face == m_faceName && height == m_height && width == m_width)
        return;
    if (face != m_faceName || !m_face) {
        m_faceName = std::string(face);
        auto file = m_faces.find(face);
        if (file)
            openFace(file->path, file->index);
        else
            closeFace();
    }
    m_height = height;
    m_width = width;
    m_workWidth = 4 * width;
    m_work.assign(static_cast<size_t>(m_workWidth) * m_height, 255);
    std::fill(m_extents.begin(), m_extents.end(), int16_t {-1});
    if (!m_face)
        return;

    // The cell height spans the face's ascent and descent; half-width
    // characters of Japanese faces are half an em wide.
    double ascender = m_face->ascender;
    double descender = -m_face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    }
    const double cell = std::max(ascender + descender, 1.0);
    const double em = m_face->units_per_EM > 0 ? m_face->units_per_EM : cell;
    // With a height of 24, ascender 900, descender 300 and an em of 1000, cell is 1200, so yPpem
    // is 20 and m_ascent 18.
    const double yPpem = height * em / cell;
    const double xPpem = 2.0 * width;
    FT_Size_RequestRec req {};
    req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    // FreeType takes the size in 1/64 pixel: a width of 12 gives an xPpem of 24 and a request of
    // 1536.
    req.width = static_cast<FT_Long>(std::lround(xPpem * 64));
    req.height = static_cast<FT_Long>(std::lround(yPpem * 64));
    if (FT_Request_Size(m_face, &req) != 0) {
        closeFace();
        m_faceName.clear();
        return;
    }
    m_ascent = static_cast<int>(std::lround(height * ascender / cell));
}

char32_t GlyphRasterizer::unicodeOf(uint16_t key)
{
    char32_t& u = m_unicode[key];
    if (u != kUnknown)
        return u;
    if (key < 0x80)
        u = key;
    else if (key >= 0xA1 && key <= 0xDF)
        u = 0xFF61 + (key - 0xA1); // half-width katakana
    else if (key <= 0xFF)
        u = kNoChar;
    else {
        // The low byte of the key is the lead byte: 0xA082 stands for the bytes 82 A0.
        char bytes[2] = {static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)};
        std::string utf8 = base::cp932ToUtf8(std::string_view(bytes, 2));
        char32_t c = decodeUtf8(utf8);
        u = c == 0xFFFD ? kNoChar : c;
    }
    return u;
}

unsigned GlyphRasterizer::glyphIndex(uint16_t key)
{
    char32_t u = unicodeOf(key);
    if (!m_face || u == kNoChar)
        return 0;
    return FT_Get_Char_Index(m_face, u);
}

int GlyphRasterizer::extent(uint16_t key)
{
    int16_t& e = m_extents[key];
    if (e >= 0)
        return e;
    int value = 0;
    if (m_face) {
        char32_t u = unicodeOf(key);
        unsigned index = glyphIndex(key);
        // Loaded with the mono target as in draw(), so that the advance matches the drawn shape.
        // It comes in 1/64 pixel and is rounded: (800 + 32) >> 6 = 13. Index 0 loads the face's
        // missing-glyph shape.
        if (u != kNoChar && FT_Load_Glyph(m_face, index, FT_LOAD_TARGET_MONO) == 0)
            value = static_cast<int>((m_face->glyph->advance.x + 32) >> 6);
        else if (u == kNoChar)
            value = isDoubleByteKey(key) ? 2 * m_width : m_width;
    }
    // Negative values are kept out because -1 marks an extent not yet measured.
    e = static_cast<int16_t>(std::clamp(value, 0, 32767));
    return e;
}

void GlyphRasterizer::clearWork() { std::fill(m_work.begin(), m_work.end(), 255); }

void GlyphRasterizer::draw(uint16_t key, int cx, int top)
{
    if (!m_face || unicodeOf(key) == kNoChar)
        return;
    // extent() may load a glyph into the same slot of the face, so it must run before the
    // rendering load below.
    const int originX = cx - extent(key) / 2;
    const unsigned index = glyphIndex(key);
    if (FT_Load_Glyph(m_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return;
    const FT_GlyphSlot g = m_face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || !bm.buffer)
        return;
    const int x0 = originX + g->bitmap_left;
    // bitmap_top counts upwards from the baseline and y downwards: with top 0, an ascent of 18 and
    // a bitmap_top of 15, the first row is 3.
    const int y0 = top + m_ascent - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
        const int y = y0 + static_cast<int>(row);
        if (y < 0 || y >= m_height)
            continue;
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t* dst = m_work.data() + static_cast<size_t>(y) * m_workWidth;
        for (unsigned col = 0; col < bm.width; ++col) {
            const int x = x0 + static_cast<int>(col);
            if (x < 0 || x >= m_workWidth)
                continue;
            // The leftmost pixel is the highest bit; clear bits are skipped, so earlier ink under
            // the glyph stays.
            if (src[col >> 3] & (0x80 >> (col & 7)))
                dst[x] = 0;
        }
    }
}

} // namespace quoril::text
