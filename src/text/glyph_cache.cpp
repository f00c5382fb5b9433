// The glyph cache in memory and its ".fcd" file form.
#include "text/glyph_cache.h"

#include "base/byte_writer.h"
#include "base/sjis_text.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

namespace quoril::text {

namespace {

// Reads until `out` is full or the stream ends.
size_t readFully(platform::InputFile& file, std::span<uint8_t> out)
{
    // One read may deliver less than was asked for, so it is repeated; a result below out.size()
    // tells the caller that the stream ended early.
    size_t done = 0;
    while (done < out.size()) {
        size_t n = file.read(out.subspan(done));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// A word of the header block as the file holds it (little-endian).
template <typename T>
T fromFile(T v)
{
    // The swap goes through uint32_t, so T has to be a 32-bit type.
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(v)));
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

// A key holds a glyph when both its advance and its offset are non-zero; checkGlyphs uses the same
// test.
int GlyphCache::glyphCount() const
{
    int n = 0;
    for (size_t k = 0; k < kKeys; ++k)
        n += m_header.advance[k] != 0 && m_header.offset[k] != 0;
    return n;
}

// Leaves the tables and the glyph data alone: reset clears them itself, and the two loaders
// overwrite the header block next.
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
    clearTables();
    allocate(kGrowth);
    // The first kFirstData bytes are zeroed and counted as used, so the first stored glyph gets
    // the offset kFirstData, and checkHeader and checkGlyphs treat anything lower as damage.
    std::memset(m_data, 0, kFirstData);
    m_used = kFirstData;
}

void GlyphCache::clearTables()
{
    std::memset(m_header.advance, 0, sizeof m_header.advance);
    std::memset(m_header.offset, 0, sizeof m_header.offset);
}

void GlyphCache::allocate(uint32_t capacity)
{
    // Nothing to keep: give the old area back first, so that the allocator
    // can hand the same memory out again.
    if (m_used == 0) {
        m_storage.reset();
        m_data = nullptr;
    }
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity + kLine);
    // Shifts the start so that its address leaves the same remainder by kLine as kHeaderBytes
    // does. If kLine were 64, the wanted remainder 48 and the block at remainder 16, the shift
    // would be 32. It stays below kLine, which the extra kLine bytes cover.
    const size_t at = reinterpret_cast<uintptr_t>(grown.get()) % kLine;
    uint8_t* data = grown.get() + (kHeaderBytes % kLine + kLine - at) % kLine;
    // The copy has to precede the move below, which frees the old block. The minimum matters when
    // reset asks for less than is in use.
    if (m_data && m_used)
        std::memcpy(data, m_data, std::min(m_used, capacity));
    m_storage = std::move(grown);
    m_data = data;
    m_capacity = capacity;
}

void GlyphCache::release()
{
    m_selected = false;
    m_changed = false;
    m_face.clear();
    m_cacheWidth = m_cacheHeight = 0;
    clearTables();
    m_storage.reset();
    m_data = nullptr;
    m_used = 0;
    m_capacity = 0;
}

// Appends the glyph and points the key at it. Storing a key again leaves the old bytes in the
// area, still counted in m_used. The rows must not lie inside this cache's own data, since growing
// frees that block before they are copied.
bool GlyphCache::store(uint16_t key, int advance, std::span<const uint8_t> rows)
{
    const int height = glyphHeight();
    if (!m_selected || advance <= 0 || advance > 255 || height <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(advance) * height;
    // Offsets are kept as int32_t and the loaders refuse a used size above that range, so the
    // limit is applied before anything is written.
    if (rows.size() < bytes || m_used + bytes + kGrowth > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    // Room for a glyph four times as tall, as the area has always kept.
    if (static_cast<uint64_t>(advance) * m_cacheHeight + m_used + 16 >= m_capacity) {
        // Grows by at least one step, then by further steps until this glyph and 16 spare bytes
        // fit.
        uint64_t capacity = static_cast<uint64_t>(m_capacity) + kGrowth;
        while (m_used + bytes + 16 > capacity)
            capacity += kGrowth;
        allocate(static_cast<uint32_t>(capacity));
    }
    m_header.advance[key] = static_cast<uint8_t>(advance);
    m_header.offset[key] = static_cast<int32_t>(m_used);
    std::memcpy(m_data + m_used, rows.data(), bytes);
    m_used += static_cast<uint32_t>(bytes);
    m_changed = true;
    return true;
}

// Drops whatever was read so far, including half-checked tables, and leaves an empty cache
// selected for the wanted face and size, ready for store.
GlyphCache::LoadResult GlyphCache::fail(LoadResult result, std::string_view face, int cacheWidth, int cacheHeight)
{
    reset(face, cacheWidth, cacheHeight);
    return result;
}

GlyphCache::LoadResult GlyphCache::checkHeader(
    std::string_view face, int cacheWidth, int cacheHeight, uint64_t dataBytes, uint32_t& used)
{
    // The stored name needs a terminator inside its field; without one the file counts as stale,
    // as it does for another face, width or height.
    const char* nameEnd = std::find(m_header.face, m_header.face + kFaceBytes, '\0');
    const std::string_view stored(m_header.face, nameEnd - m_header.face);
    if (nameEnd == m_header.face + kFaceBytes || stored != base::prefixWithin(face, kFaceBytes - 1) ||
        fromFile(m_header.cacheWidth) != cacheWidth || fromFile(m_header.cacheHeight) != cacheHeight)
        return LoadResult::Stale;
    used = fromFile(m_header.used);
    // A used size beyond the data present means a short file; one below kFirstData or above the
    // int32_t range means damage.
    if (used < kFirstData || used > dataBytes || used > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return used > dataBytes ? LoadResult::Short : LoadResult::Damaged;
    if constexpr (std::endian::native != std::endian::little) {
        // The offsets are turned to the machine's byte order here, so this has to run before
        // checkGlyphs reads them.
        for (int32_t& off : m_header.offset)
            off = fromFile(off);
    }
    return LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::checkGlyphs(uint32_t used) const
{
    const int h = glyphHeight();
    if (h <= 0 || h > (1 << 23))
        return LoadResult::Damaged;
    // Most keys are no glyph at all (double-byte characters lie only in the
    // lead-byte columns of each 256-key row), so runs of 16 keys without an
    // advance are passed over in two loads each, and each stretch of runs
    // that hold glyphs is checked in one pass without early exits, which
    // the compiler vectorises. 32-bit sums suffice: advance <= 255, height
    // < 2^23.
    constexpr size_t kRun = 16;
    // Reads 16 advances at once, so kKeys has to be a multiple of kRun or the last run would reach
    // past the table.
    auto emptyRun = [this](size_t at) {
        uint64_t first, second;
        std::memcpy(&first, m_header.advance + at, 8);
        std::memcpy(&second, m_header.advance + at + 8, 8);
        return (first | second) == 0;
    };
    const uint32_t height = static_cast<uint32_t>(h);
    uint32_t bad = 0;
    for (size_t from = 0; from < kKeys;) {
        while (from < kKeys && emptyRun(from))
            from += kRun;
        size_t to = from;
        while (to < kKeys && !emptyRun(to))
            to += kRun;
        for (size_t k = from; k < to; ++k) {
            const uint32_t a = m_header.advance[k];
            const uint32_t off = static_cast<uint32_t>(m_header.offset[k]);
            const uint32_t cached = (a != 0) & (off != 0);
            // The terms are joined without short-circuit. When off exceeds used the subtraction
            // wraps, but the term before it has already flagged the glyph; a negative offset turns
            // into a large one and is caught there too. With used 1000, offset 900 and height 20,
            // advance 5 needs exactly the 100 bytes left and passes, while 6 needs 120 and fails.
            bad |= cached & ((off < kFirstData) | (off > used) | (a * height > used - off));
        }
        from = to;
    }
    return bad ? LoadResult::Damaged : LoadResult::Loaded;
}

GlyphCache::LoadResult GlyphCache::load(platform::InputFile& file, uint64_t size, std::string_view face,
                                        int cacheWidth, int cacheHeight)
{
    // Also keeps the subtraction of kHeaderBytes below from wrapping round.
    if (size < kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    // Two reads: the header block straight into the tables, as it lies in
    // the file, then the glyph data.
    resetNames(face, cacheWidth, cacheHeight);
    // The bytes land directly in m_header, so its layout has to equal the file's header block,
    // field for field.
    if (readFully(file, std::span(reinterpret_cast<uint8_t*>(&m_header), kHeaderBytes)) != kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    // The glyphs are checked against the used size while the tables are
    // still in the processor's cache, before the data read displaces them.
    uint32_t used = 0;
    LoadResult r = checkHeader(face, cacheWidth, cacheHeight, size - kHeaderBytes, used);
    if (r == LoadResult::Loaded)
        r = checkGlyphs(used);
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    // A used size of 0 makes allocate give back the old area without copying it. The real value is
    // set after that, and kGrowth leaves room for new glyphs.
    m_used = 0;
    allocate(used + kGrowth);
    m_used = used;
    if (readFully(file, std::span(m_data, used)) != used)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    m_changed = false;
    return LoadResult::Loaded;
}

// The same checks as load, in the same order, for a file image already in memory; a change to one
// belongs in the other.
GlyphCache::LoadResult GlyphCache::loadBytes(std::span<const uint8_t> bytes, std::string_view face, int cacheWidth,
                                             int cacheHeight)
{
    if (bytes.size() < kHeaderBytes)
        return fail(LoadResult::Short, face, cacheWidth, cacheHeight);
    resetNames(face, cacheWidth, cacheHeight);
    std::memcpy(&m_header, bytes.data(), kHeaderBytes);
    uint32_t used = 0;
    LoadResult r = checkHeader(face, cacheWidth, cacheHeight, bytes.size() - kHeaderBytes, used);
    if (r == LoadResult::Loaded)
        r = checkGlyphs(used);
    if (r != LoadResult::Loaded)
        return fail(r, face, cacheWidth, cacheHeight);
    m_used = 0;
    allocate(used + kGrowth);
    std::memcpy(m_data, bytes.data() + kHeaderBytes, used);
    m_used = used;
    m_changed = false;
    return LoadResult::Loaded;
}

// Writes the fields in the order the loaders copy them into m_header. The name is padded with
// zeros to kFaceBytes; resetNames cut it one byte shorter, so a terminator is left. The capacity
// is written as well, but loading sizes its area from the used size.
std::vector<uint8_t> GlyphCache::fileBytes() const
{
    base::ByteWriter w;
    w.bytes().reserve(kHeaderBytes + m_used);
    std::string name = m_face;
    name.resize(kFaceBytes, '\0');
    w.writeBytes(name);
    w.writeInt32LE(m_cacheWidth);
    w.writeInt32LE(m_cacheHeight);
    w.writeBytes(m_header.advance, kKeys);
    for (int32_t off : m_header.offset)
        w.writeInt32LE(off);
    w.writeUint32LE(m_capacity);
    w.writeUint32LE(m_used);
    w.writeUint32LE(0);
    w.writeBytes(m_data, m_used);
    return std::move(w.bytes());
}

// Width comes before height, each padded to at least three digits: 40 and 80 give _040x080.fcd.
// The prefix differs by mode, so caches built with and without "FONTCACHESMART" do not replace
// each other.
std::string GlyphCache::fileName(std::string_view face, int cacheWidth, int cacheHeight, bool smart)
{
    char sizes[32];
    std::snprintf(sizes, sizeof sizes, "_%03dx%03d.fcd", cacheWidth, cacheHeight);
    return std::string(smart ? "fca_" : "fc_") + std::string(face) + sizes;
}

} // namespace quoril::text
