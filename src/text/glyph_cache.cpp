// The glyph cache in memory and its ".fcd" file form.
#include "text/glyph_cache.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/sjis_text.h"

#include <algorithm>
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

void GlyphCache::reset(std::string_view face, int cacheWidth, int cacheHeight)
{
    m_selected = true;
    m_changed = false;
    m_face = std::string(base::prefixWithin(face, kFaceBytes - 1));
    m_cacheWidth = cacheWidth;
    m_cacheHeight = cacheHeight;
    m_advance.fill(0);
    m_offset.fill(0);
    m_data.assign(kFirstData, 0);
    m_data.reserve(kGrowth);
    m_capacity = kGrowth;
}

void GlyphCache::release()
{
    m_selected = false;
    m_changed = false;
    m_face.clear();
    m_cacheWidth = m_cacheHeight = 0;
    m_advance.fill(0);
    m_offset.fill(0);
    m_data.clear();
    m_data.shrink_to_fit();
    m_capacity = 0;
}

bool GlyphCache::store(uint16_t key, int advance, std::span<const uint8_t> rows)
{
    const int height = glyphHeight();
    if (!m_selected || advance <= 0 || advance > 255 || height <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(advance) * height;
    if (rows.size() < bytes || m_data.size() + bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    if (static_cast<uint64_t>(advance) * m_cacheHeight + m_data.size() + 16 >= m_capacity)
        m_capacity += kGrowth;
    m_advance[key] = static_cast<uint8_t>(advance);
    m_offset[key] = static_cast<int32_t>(m_data.size());
    m_data.insert(m_data.end(), rows.begin(), rows.begin() + bytes);
    m_changed = true;
    return true;
}

GlyphCache::LoadResult GlyphCache::fail(LoadResult result, std::string_view face, int cacheWidth, int cacheHeight)
{
    reset(face, cacheWidth, cacheHeight);
    return result;
}

GlyphCache::LoadResult GlyphCache::checkHeader(std::span<const uint8_t> header, std::string_view face,
                                               int cacheWidth, int cacheHeight, uint64_t dataBytes, uint32_t& used)
{
    base::ByteReader r(header);
    auto name = r.take(kFaceBytes);
    int32_t width = r.readInt32LE();
    int32_t height = r.readInt32LE();
    r.skip(kKeys + kKeys * 4 + 4);
    used = r.readUint32LE();
    if (r.failed())
        return LoadResult::Short;
    const auto nameEnd = std::find(name.begin(), name.end(), uint8_t {0});
    std::string_view stored(reinterpret_cast<const char*>(name.data()), nameEnd - name.begin());
    if (nameEnd == name.end() || stored != base::prefixWithin(face, kFaceBytes - 1) || width != cacheWidth ||
        height != cacheHeight)
        return LoadResult::Stale;
    if (used < kFirstData || used > dataBytes || used > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return used > dataBytes ? LoadResult::Short : LoadResult::Damaged;
    std::memcpy(m_advance.data(), header.data() + kAdvanceAt, kKeys);
    base::ByteReader offsets(header.subspan(kOffsetAt, kKeys * 4));
    for (size_t k = 0; k < kKeys; ++k)
        m_offset[k] = offsets.readInt32LE();
    return LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::checkGlyphs() const
{
    const int64_t height = glyphHeight();
    if (height <= 0)
        return LoadResult::Damaged;
    for (size_t k = 0; k < kKeys; ++k) {
        if (m_advance[k] == 0 || m_offset[k] == 0)
            continue;
        const int64_t off = m_offset[k];
        if (off < kFirstData || off + m_advance[k] * height > static_cast<int64_t>(m_data.size()))
            return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::load(platform::InputFile& file, uint64_t size, std::string_view face,
                                        int cacheWidth, int cacheHeight)
{
    if (size < kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    std::vector<uint8_t> header(kHeaderBytes);
    if (readFully(file, header) != kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    reset(face, cacheWidth, cacheHeight);
    uint32_t used = 0;
    LoadResult r = checkHeader(header, face, cacheWidth, cacheHeight, size - kHeaderBytes, used);
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_data.assign(used, 0);
    m_data.reserve(used + kGrowth);
    if (readFully(file, m_data) != used)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    r = checkGlyphs();
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_capacity = used + kGrowth;
    m_changed = false;
    return LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::loadBytes(std::span<const uint8_t> bytes, std::string_view face, int cacheWidth,
                                             int cacheHeight)
{
    if (bytes.size() < kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    reset(face, cacheWidth, cacheHeight);
    uint32_t used = 0;
    LoadResult r = checkHeader(bytes.first(kHeaderBytes), face, cacheWidth, cacheHeight,
                               bytes.size() - kHeaderBytes, used);
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    auto data = bytes.subspan(kHeaderBytes, used);
    m_data.assign(data.begin(), data.end());
    r = checkGlyphs();
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_capacity = used + kGrowth;
    m_changed = false;
    return LoadResult::Loaded;
}

std::vector<uint8_t> GlyphCache::fileBytes() const
{
    base::ByteWriter w;
    w.bytes().reserve(kHeaderBytes + m_data.size());
    std::string name = m_face;
    name.resize(kFaceBytes, '\0');
    w.writeBytes(name);
    w.writeInt32LE(m_cacheWidth);
    w.writeInt32LE(m_cacheHeight);
    w.writeBytes(m_advance.data(), m_advance.size());
    for (int32_t off : m_offset)
        w.writeInt32LE(off);
    w.writeUint32LE(m_capacity);
    w.writeUint32LE(static_cast<uint32_t>(m_data.size()));
    w.writeUint32LE(0);
    w.writeBytes(m_data.data(), m_data.size());
    return std::move(w.bytes());
}

std::string GlyphCache::fileName(std::string_view face, int cacheWidth, int cacheHeight, bool smart)
{
    char sizes[32];
    std::snprintf(sizes, sizeof sizes, "_%03dx%03d.fcd", cacheWidth, cacheHeight);
    return std::string(smart ? "fca_" : "fc_") + std::string(face) + sizes;
}

} // namespace quoril::text
