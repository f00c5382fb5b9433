// The glyph cache: storing and growth, the file form, and damaged files.
#include "text/glyph_cache.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quoril::text {
namespace {

constexpr int kWidth = 40, kHeight = 80; // a 20 by 10 font

// Bytes for one glyph of a single value: advance times a quarter of kHeight, so an advance of 20
// needs 20 * 80 / 4 = 400 bytes.
std::vector<uint8_t> rows(int advance, uint8_t value) { return std::vector<uint8_t>(advance * kHeight / 4, value); }

// Keys run upward from 0x8140 and each glyph is filled with the low byte of its index, so a test
// can tell which one came back: glyph 1 holds 1, glyph 1999 holds 207.
GlyphCache filled(int glyphs)
{
    GlyphCache c;
    c.reset("face", kWidth, kHeight);
    for (int k = 0; k < glyphs; ++k)
        EXPECT_TRUE(c.store(static_cast<uint16_t>(0x8140 + k), 20, rows(20, static_cast<uint8_t>(k))));
    return c;
}

// Writes the low byte first, as the file stores its words. The buffer must already reach at + 4.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(GlyphCache, StoresGlyphsAndReadsThemBack)
{
    GlyphCache c = filled(3);
    EXPECT_EQ(c.glyphCount(), 3);
    EXPECT_TRUE(c.changed());
    auto g = c.glyph(0x8141);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->advance, 20);
    EXPECT_EQ(g->height, 20);
    EXPECT_EQ(g->rows[0], 1);
    // Four reserved bytes come before the first glyph, so three glyphs of 400 bytes use 1204.
    EXPECT_EQ(c.usedBytes(), 4u + 3 * 20 * 20);
    EXPECT_FALSE(c.glyph(0x8150));
    // An advance of 0 is refused, and so is 256, which would not fit the one byte per key that the
    // file keeps for it.
    EXPECT_FALSE(c.store(1, 0, {}));
    EXPECT_FALSE(c.store(1, 256, rows(256, 0)));
    EXPECT_FALSE(c.store(1, 20, rows(10, 0))); // too few bytes
}

TEST(GlyphCache, GrowsPastItsFirstAreaAndSurvivesTheFile)
{
    // 2000 glyphs of 400 bytes take more than the first 512 KiB.
    GlyphCache c = filled(2000);
    std::vector<uint8_t> bytes = c.fileBytes();
    EXPECT_EQ(bytes.size(), GlyphCache::kHeaderBytes + c.usedBytes());
    GlyphCache back;
    ASSERT_EQ(back.loadBytes(bytes, "face", kWidth, kHeight), GlyphCache::LoadResult::Loaded);
    EXPECT_EQ(back.glyphCount(), 2000);
    EXPECT_FALSE(back.changed());
    // The last glyph stored lies furthest into the data, so its last byte shows that growth and
    // reload kept everything.
    auto g = back.glyph(0x8140 + 1999);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->rows[399], static_cast<uint8_t>(1999));
    // Written again, only the capacity word (not read back) differs.
    std::vector<uint8_t> again = back.fileBytes();
    ASSERT_EQ(again.size(), bytes.size());
    // The capacity word sits just before the used count at 327952. Clearing it in both copies lets
    // every other byte be compared.
    std::fill_n(again.begin() + 327948, 4, 0);
    std::fill_n(bytes.begin() + 327948, 4, 0);
    EXPECT_EQ(again, bytes);
}

TEST(GlyphCache, FileHeaderHasTheFixedLayout)
{
    GlyphCache c = filled(1);
    std::vector<uint8_t> b = c.fileBytes();
    EXPECT_EQ(std::memcmp(b.data(), "face\0", 5), 0);
    EXPECT_EQ(b[260], kWidth);
    EXPECT_EQ(b[264], kHeight);
    // One advance byte for each of 65536 keys fills 268 up to 65804, where the offsets start. At
    // four bytes each, those end at 327948.
    EXPECT_EQ(b[268 + 0x8140], 20);             // advance by glyph key
    EXPECT_EQ(b[65804 + 4 * 0x8140], 4);        // data offset by glyph key
    // One glyph uses 4 + 400 = 404 bytes, which is 148 in the low byte and 1 in the next.
    EXPECT_EQ(b[327952], 4 + 400 - 256);        // used bytes, low byte
    EXPECT_EQ(b[327953], 1);
}

TEST(GlyphCache, DamagedFilesLeaveAnEmptyCacheForTheFace)
{
    // Two glyphs, keys 0x8140 and 0x8141, with 804 bytes used. The offset cases spoil the second,
    // so a check of the first glyph alone would miss them.
    const std::vector<uint8_t> good = filled(2).fileBytes();
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        GlyphCache::LoadResult expected;
    };
    const Damage cases[] = {
        {"header cut short", [](auto& b) { b.resize(1000); }, GlyphCache::LoadResult::Short},
        {"glyph data cut short", [](auto& b) { b.resize(b.size() - 1); }, GlyphCache::LoadResult::Short},
        {"offset past the data", [](auto& b) { putU32(b, 65804 + 4 * 0x8141, 1u << 30); },
            GlyphCache::LoadResult::Damaged},
        {"negative offset", [](auto& b) { putU32(b, 65804 + 4 * 0x8141, 0x80000000u); },
            GlyphCache::LoadResult::Damaged},
        {"offset inside the reserved bytes", [](auto& b) { putU32(b, 65804 + 4 * 0x8141, 2); },
            GlyphCache::LoadResult::Damaged},
        {"the last key alone, its rows past the data",
            [](auto& b) {
                // An advance of 200 needs 4000 bytes from offset 4, far past the 804 used. As
                // 0xFFFF is the final entry of both tables, a scan ending one key early would
                // accept the file.
                b[268 + 0xFFFF] = 200;
                putU32(b, 65804 + 4 * 0xFFFF, 4);
            },
            GlyphCache::LoadResult::Damaged},
        {"used below 4", [](auto& b) { putU32(b, 327952, 0); }, GlyphCache::LoadResult::Damaged},
        {"used beyond the file", [](auto& b) { putU32(b, 327952, 0xFFFFFFF0u); }, GlyphCache::LoadResult::Short},
        {"face name unterminated", [](auto& b) { std::fill(b.begin(), b.begin() + 260, 'a'); },
            GlyphCache::LoadResult::Stale},
        {"another size", [](auto& b) { b[264] = 81; }, GlyphCache::LoadResult::Stale},
    };
    for (const Damage& d : cases) {
        // Each case damages its own copy, so no damage carries over to the next.
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        GlyphCache c;
        EXPECT_EQ(c.loadBytes(bytes, "face", kWidth, kHeight), d.expected) << d.what;
        // A failed load still selects the requested face and size with no glyphs, so the caller
        // can store into the cache without a reset.
        EXPECT_TRUE(c.selected()) << d.what;
        EXPECT_EQ(c.glyphCount(), 0) << d.what;
        EXPECT_EQ(c.face(), "face") << d.what;
        EXPECT_EQ(c.cacheHeight(), kHeight) << d.what;
        EXPECT_TRUE(c.store(0x41, 10, rows(10, 0))) << d.what; // usable at once
    }
}

TEST(GlyphCache, FileNamesCarryFaceAndSizes)
{
    // Width comes before height, each padded to at least three digits; 1000 is written in full,
    // not cut.
    EXPECT_EQ(GlyphCache::fileName("face", 40, 80, false), "fc_face_040x080.fcd");
    EXPECT_EQ(GlyphCache::fileName("face", 40, 80, true), "fca_face_040x080.fcd");
    EXPECT_EQ(GlyphCache::fileName("f", 1000, 4, false), "fc_f_1000x004.fcd");
}

} // namespace
} // namespace quoril::text
