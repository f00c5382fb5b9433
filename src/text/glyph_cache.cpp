// The glyph cache in memory and its ".fcd" file form.
#include "text/glyph_cache.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/sjis_text.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

namespace quoril::text {

namespace {

constexpr size_t kWidthAt = GlyphCache::kFaceBytes;
constexpr size_t kAdvanceAt = kWidthAt + 8;
constexpr size_t kOffsetAt = kAdvanceAt + GlyphCache::kKeys;
constexpr size_t kCapacityAt = kOffsetAt + GlyphCache::kKeys * 4;
static_assert(kCapacityAt + 12 == GlyphCache::kHeaderBytes);
static_assert(GlyphCache::kHeaderBytes == 327960);

// Reads until `out` is full or the stream ends.
size_t readFully(platform::InputFile& file, std::span<uint8_t> out)
{
    size_t done = 0;
    while (done < out.size()) {
        size_t n = file.read(out.subspan(done));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

const char* describe(GlyphCache::LoadResult result)
{
    switch (result) {
    case GlyphCache::LoadResult::Loaded:
        return "loaded";
    case GlyphCache::LoadResult::Short:
        return "the file is cut short";
    case GlyphCache::LoadResult::Damaged:
        return "a glyph lies outside the glyph data";
    case GlyphCache::LoadResult::Stale:
        return "the file holds another face or size";
    }
    return "";
}

int GlyphCache::glyphCount() const
{
    int n = 0;
    for (size_t k = 0; k < kKeys; ++k)
        n += m_advance[k] != 0 && m_offset[k] != 0;
    return n;
}

void GlyphCache::resetNames(std::string_view face, int cacheWidth, int cacheHeight)
{
    m_selected = true;
    m_changed = false;
    m_face = std::string(base::prefixWithin(face, kFaceBytes - 1));
    m_cacheWidth = cacheWidth;
    m_cacheHeight = cacheHeight;
}

void GlyphCache::reset(std::string_view face, int cacheWidth, int cacheHeight)
{
    resetNames(face, cacheWidth, cacheHeight);
    m_advance.fill(0);
    m_offset.fill(0);
    allocate(kGrowth);
    std::memset(m_data.get(), 0, kFirstData);
    m_used = kFirstData;
}

void GlyphCache::allocate(uint32_t capacity)
{
    // Nothing to keep: give the old area back first, so that the allocator
    // can hand the same memory out again.
    if (m_used == 0)
        m_data.reset();
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (m_data && m_used)
        std::memcpy(grown.get(), m_data.get(), std::min(m_used, capacity));
    m_data = std::move(grown);
    m_capacity = capacity;
}

void GlyphCache::release()
{
    m_selected = false;
    m_changed = false;
    m_face.clear();
    m_cacheWidth = m_cacheHeight = 0;
    m_advance.fill(0);
    m_offset.fill(0);
    m_data.reset();
    m_used = 0;
    m_capacity = 0;
}

bool GlyphCache::store(uint16_t key, int advance, std::span<const uint8_t> rows)
{
    const int height = glyphHeight();
    if (!m_selected || advance <= 0 || advance > 255 || height <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(advance) * height;
    if (rows.size() < bytes || m_used + bytes + kGrowth > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    // Room for a glyph four times as tall, as the area has always kept.
    if (static_cast<uint64_t>(advance) * m_cacheHeight + m_used + 16 >= m_capacity) {
        uint64_t capacity = static_cast<uint64_t>(m_capacity) + kGrowth;
        while (m_used + bytes + 16 > capacity)
            capacity += kGrowth;
        allocate(static_cast<uint32_t>(capacity));
    }
    m_advance[key] = static_cast<uint8_t>(advance);
    m_offset[key] = static_cast<int32_t>(m_used);
    std::memcpy(m_data.get() + m_used, rows.data(), bytes);
    m_used += static_cast<uint32_t>(bytes);
    m_changed = true;
    return true;
}

GlyphCache::LoadResult GlyphCache::fail(LoadResult result, std::string_view face, int cacheWidth, int cacheHeight)
{
    reset(face, cacheWidth, cacheHeight);
    return result;
}

GlyphCache::LoadResult GlyphCache::checkHeader(std::span<const uint8_t> head, std::span<const uint8_t> tail,
                                               std::string_view face, int cacheWidth, int cacheHeight,
                                               uint64_t dataBytes, uint32_t& used)
{
    base::ByteReader r(head);
    auto name = r.take(kFaceBytes);
    int32_t width = r.readInt32LE();
    int32_t height = r.readInt32LE();
    base::ByteReader t(tail);
    t.skip(4);
    used = t.readUint32LE();
    if (r.failed() || t.failed())
        return LoadResult::Short;
    const auto nameEnd = std::find(name.begin(), name.end(), uint8_t {0});
    std::string_view stored(reinterpret_cast<const char*>(name.data()), nameEnd - name.begin());
    if (nameEnd == name.end() || stored != base::prefixWithin(face, kFaceBytes - 1) || width != cacheWidth ||
        height != cacheHeight)
        return LoadResult::Stale;
    if (used < kFirstData || used > dataBytes || used > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return used > dataBytes ? LoadResult::Short : LoadResult::Damaged;
    // The offsets were read as they lie in the file, little-endian.
    if constexpr (std::endian::native != std::endian::little) {
        for (int32_t& off : m_offset)
            off = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(off)));
    }
    return LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::checkGlyphs() const
{
    const int h = glyphHeight();
    if (h <= 0 || h > (1 << 23))
        return LoadResult::Damaged;
    // 32-bit sums suffice (advance <= 255, height < 2^23), and one pass
    // without early exits lets the compiler vectorise it.
    const uint32_t height = static_cast<uint32_t>(h);
    const uint32_t used = m_used;
    uint32_t bad = 0;
    for (size_t k = 0; k < kKeys; ++k) {
        const uint32_t a = m_advance[k];
        const uint32_t off = static_cast<uint32_t>(m_offset[k]);
        const uint32_t cached = (a != 0) & (off != 0);
        bad |= cached & ((off < kFirstData) | (off > used) | (a * height > used - off));
    }
    return bad ? LoadResult::Damaged : LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::load(platform::InputFile& file, uint64_t size, std::string_view face,
                                        int cacheWidth, int cacheHeight)
{
    if (size < kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    // The header block goes straight into the tables, field by field, as it
    // lies in the file.
    std::array<uint8_t, kAdvanceAt> head;
    std::array<uint8_t, 12> tail;
    resetNames(face, cacheWidth, cacheHeight);
    if (readFully(file, head) != head.size() || readFully(file, m_advance) != kKeys ||
        readFully(file, std::span(reinterpret_cast<uint8_t*>(m_offset.data()), kKeys * 4)) != kKeys * 4 ||
        readFully(file, tail) != tail.size())
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    uint32_t used = 0;
    LoadResult r = checkHeader(head, tail, face, cacheWidth, cacheHeight, size - kHeaderBytes, used);
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_used = 0;
    allocate(used + kGrowth);
    m_used = used;
    if (readFully(file, std::span(m_data.get(), used)) != used)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    r = checkGlyphs();
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_changed = false;
    return LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::loadBytes(std::span<const uint8_t> bytes, std::string_view face, int cacheWidth,
                                             int cacheHeight)
{
    if (bytes.size() < kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    resetNames(face, cacheWidth, cacheHeight);
    std::memcpy(m_advance.data(), bytes.data() + kAdvanceAt, kKeys);
    std::memcpy(m_offset.data(), bytes.data() + kOffsetAt, kKeys * 4);
    uint32_t used = 0;
    LoadResult r = checkHeader(bytes.first(kAdvanceAt), bytes.subspan(kCapacityAt, 12), face, cacheWidth,
                               cacheHeight, bytes.size() - kHeaderBytes, used);
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_used = 0;
    allocate(used + kGrowth);
    std::memcpy(m_data.get(), bytes.data() + kHeaderBytes, used);
    m_used = used;
    r = checkGlyphs();
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_changed = false;
    return LoadResult::Loaded;
}

std::vector<uint8_t> GlyphCache::fileBytes() const
{
    base::ByteWriter w;
    w.bytes().reserve(kHeaderBytes + m_used);
    std::string name = m_face;
    name.resize(kFaceBytes, '\0');
    w.writeBytes(name);
    w.writeInt32LE(m_cacheWidth);
    w.writeInt32LE(m_cacheHeight);
    w.writeBytes(m_advance.data(), m_advance.size());
    for (int32_t off : m_offset)
        w.writeInt32LE(off);
    w.writeUint32LE(m_capacity);
    w.writeUint32LE(m_used);
    w.writeUint32LE(0);
    w.writeBytes(m_data.get(), m_used);
    return std::move(w.bytes());
}

std::string GlyphCache::fileName(std::string_view face, int cacheWidth, int cacheHeight, bool smart)
{
    char sizes[32];
    std::snprintf(sizes, sizeof sizes, "_%03dx%03d.fcd", cacheWidth, cacheHeight);
    return std::string(smart ? "fca_" : "fc_") + std::string(face) + sizes;
}

} // namespace quoril::text
