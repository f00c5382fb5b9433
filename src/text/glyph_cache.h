// The glyph cache of one face and size: reduced glyph masks by glyph key,
// in the same layout as its ".fcd" file so that loading is two reads.
#pragma once

#include "platform/file_system.h"

#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::text {

// File layout (little-endian): face name (260 bytes, zero-terminated), cache
// width and height (4 x the font's width and height), one advance byte per
// glyph key (0: not cached), one int32 data offset per key (0: not cached),
// capacity, used bytes, a spare word, then `used` bytes of glyph data. A
// glyph is font-height rows of `advance` line-mask bytes, top row first.
class GlyphCache {
public:
    static constexpr size_t kFaceBytes = 260;
    static constexpr size_t kKeys = 65536;
    static constexpr size_t kHeaderBytes = kFaceBytes + 8 + kKeys + kKeys * 4 + 12; // 327960
    static constexpr uint32_t kGrowth = 524288;
    static constexpr uint32_t kFirstData = 4; // offset 0 marks a glyph that is not cached
    static constexpr size_t kLine = 64;       // the processor's cache line

    struct Glyph {
        int advance = 0;
        int height = 0;
        const uint8_t* rows = nullptr; // height rows of advance bytes
    };

    enum class LoadResult { Loaded, Short, Damaged, Stale };

    // No cache selected until reset() or load().
    GlyphCache() = default;

    bool selected() const { return m_selected; }
    const std::string& face() const { return m_face; }
    int cacheWidth() const { return m_cacheWidth; }
    int cacheHeight() const { return m_cacheHeight; }
    // Rows of every glyph: the font height, a quarter of the cache height.
    int glyphHeight() const { return m_cacheHeight / 4; }
    uint32_t usedBytes() const { return m_used; }
    // Glyphs were added since the cache was loaded or reset.
    bool changed() const { return m_changed; }
    // The file now holds every glyph: later glyphs count as changes again.
    void markSaved() { m_changed = false; }
    int glyphCount() const;

    // An empty cache for the face (CP932, at most 259 bytes kept) and sizes.
    void reset(std::string_view face, int cacheWidth, int cacheHeight);
    // Drops the cache: nothing is selected afterwards.
    void release();

    std::optional<Glyph> glyph(uint16_t key) const
    {
        const uint8_t a = m_header.advance[key];
        const int32_t off = m_header.offset[key];
        if (!m_selected || a == 0 || off == 0)
            return std::nullopt;
        return Glyph {a, glyphHeight(), m_data + off};
    }
    int advance(uint16_t key) const { return m_header.offset[key] != 0 ? m_header.advance[key] : 0; }

    // Stores a glyph of `advance` (1..255) columns; rows holds glyphHeight()
    // rows of that many bytes. Returns false when nothing was stored.
    bool store(uint16_t key, int advance, std::span<const uint8_t> rows);

    // Reads a cache file for the face and sizes: the header block, then the
    // glyph data, each in one read. `size` is the file's length. On any
    // result but Loaded the cache is left empty for the face and sizes.
    LoadResult load(platform::InputFile& file, uint64_t size, std::string_view face, int cacheWidth,
                    int cacheHeight);
    // The same from bytes in memory (the fuzz target and tests).
    LoadResult loadBytes(std::span<const uint8_t> bytes, std::string_view face, int cacheWidth, int cacheHeight);

    // The file form: header block and glyph data.
    std::vector<uint8_t> fileBytes() const;

    // "fc_%s_%03dx%03d.fcd", or "fca_..." in smart-cache mode.
    static std::string fileName(std::string_view face, int cacheWidth, int cacheHeight, bool smart);

private:
    void resetNames(std::string_view face, int cacheWidth, int cacheHeight);
    void allocate(uint32_t capacity);
    // Checks the header block read into m_header against the wanted face
    // and sizes and the data bytes the file has; gives the used size.
    LoadResult checkHeader(std::string_view face, int cacheWidth, int cacheHeight, uint64_t dataBytes, uint32_t& used);
    // Every glyph of the tables lies within `used` bytes of glyph data.
    LoadResult checkGlyphs(uint32_t used) const;
    void clearTables();
    LoadResult fail(LoadResult result, std::string_view face, int cacheWidth, int cacheHeight);

    bool m_selected = false;
    bool m_changed = false;
    std::string m_face;
    int m_cacheWidth = 0;
    int m_cacheHeight = 0;
    uint32_t m_capacity = 0;
    // The tables as the file holds them, so that the whole header block is
    // one read (on a little-endian machine; the fields are all aligned).
    struct Header {
        char face[kFaceBytes];
        int32_t cacheWidth;
        int32_t cacheHeight;
        uint8_t advance[kKeys];
        int32_t offset[kKeys];
        uint32_t capacity;
        uint32_t used;
        uint32_t spare;
    };
    static_assert(sizeof(Header) == kHeaderBytes);
    alignas(kLine) Header m_header {};
    // The glyph data area: `m_used` bytes of `m_capacity`, grown in steps
    // of kGrowth; its bytes are written before they are read, so it is
    // never cleared.
    // m_data lies in m_storage at the same place within a 64-byte line as
    // the data's first byte within the file, so that the kernel copies the
    // data from the page cache line by line.
    std::unique_ptr<uint8_t[]> m_storage;
    uint8_t* m_data = nullptr;
    uint32_t m_used = 0;
};

const char* describe(GlyphCache::LoadResult result);

} // namespace quoril::text
