// The font object and work bitmap: one face at one pixel size, its text
// extents, and glyphs drawn in black into an 8-bit work bitmap.
#pragma once

#include "text/face_catalog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace quoril::text {

class GlyphRasterizer {
public:
    explicit GlyphRasterizer(FaceCatalog& faces);
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    // Selects the font object: a face (CP932 name), its cell height and its
    // half-width character width in pixels. Kept until one of them changes;
    // the work bitmap is 4 x width wide and height tall.
    void select(std::string_view face, int height, int width);
    bool ready() const { return m_face != nullptr; }
    int height() const { return m_height; }
    int width() const { return m_width; }

    // Horizontal advance of one character in pixels at the font object's size.
    int extent(uint16_t key);

    // The work bitmap: 255 is paper, 0 is ink. Outside writes are clipped.
    int workWidth() const { return m_workWidth; }
    int workHeight() const { return m_height; }
    void clearWork();
    const uint8_t* workRow(int y) const { return m_work.data() + static_cast<size_t>(y) * m_workWidth; }
    // Draws the character in ink, not anti-aliased, centred horizontally on
    // cx with its cell's top at `top`.
    void draw(uint16_t key, int cx, int top);

private:
    char32_t unicodeOf(uint16_t key);
    unsigned glyphIndex(uint16_t key);
    void openFace(const std::string& path, int index);
    void closeFace();

    FaceCatalog& m_faces;
    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    std::string m_facePath;
    int m_faceIndex = -1;
    std::string m_faceName;
    int m_height = 0;
    int m_width = 0;
    int m_ascent = 0;
    int m_workWidth = 0;
    std::vector<uint8_t> m_work;
    std::vector<int16_t> m_extents;     // per key at the current size, -1 unknown
    std::vector<char32_t> m_unicode;    // per key, 0xFFFFFFFF unknown
};

} // namespace quoril::text
