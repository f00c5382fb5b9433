// The own picture formats: command semantics, row spreading, damaged data,
// scrambling, the difference rule, and the compressor's round trip.
#include "graphics_fixture.h"

#include "graphics/own_picture_decoder.h"
#include "graphics/own_picture_encoder.h"

#include <random>

using namespace quoril;
using namespace quoril::graphics;

namespace {

// Builds the 20 bytes that open a file: the signature, then width, height and data size as 32-bit
// values with the low byte first. dataSize is only written down, never checked, so tests can state
// a size that does not match the data.
std::vector<uint8_t> header(const std::array<uint8_t, 8>& signature, int32_t w, int32_t h, size_t dataSize)
{
    std::vector<uint8_t> v(signature.begin(), signature.end());
    for (uint32_t x : {uint32_t(w), uint32_t(h), uint32_t(dataSize)})
        for (int k = 0; k < 4; ++k)
            v.push_back(uint8_t(x >> (8 * k)));
    return v;
}

// An 8-bit file whose palette entry i is (blue i, green 255 - i, red 7).
std::vector<uint8_t> indexedFile(int32_t w, int32_t h, const std::vector<uint8_t>& data)
{
    // The stated size covers the pixel commands only. The 768 palette bytes come between the
    // header and the data and are not counted.
    std::vector<uint8_t> v = header(kIndexedSignature, w, h, data.size());
    for (int i = 0; i < 256; ++i) {
        v.push_back(uint8_t(i));
        v.push_back(uint8_t(255 - i));
        v.push_back(7);
    }
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

std::vector<uint8_t> trueColourFile(int32_t w, int32_t h, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> v = header(kTrueColourSignature, w, h, data.size());
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// Keeps the page list together with the result, because result.page points to a page in that list
// and is usable only as long as the list lives. The key is left as constructed, which is enough
// for files that are not scrambled.
struct Decoded {
    PageList pages;
    PictureKey key;
    OwnDecodeResult result;
    Decoded(const std::vector<uint8_t>& file, OwnKind kind = OwnKind::Any)
    {
        result = decodeOwnPicture(file, kind, pages, key);
    }
};

std::vector<uint8_t> rowBytes(const Page& p, int32_t y)
{
    // Takes width times pixel size and not the stride, so padding at the end of a row stays out of
    // the comparison.
    return std::vector<uint8_t>(p.row(y), p.row(y) + p.width * p.bytesPerPixel());
}

} // namespace

TEST(OwnFormatTest, IndexedCommandsAndPalette)
{
    // 1x1: the first data byte alone; no command is read.
    Decoded one(indexedFile(1, 1, {42}));
    ASSERT_NE(one.result.page, nullptr) << one.result.error;
    EXPECT_TRUE(one.result.page->is8bit);
    EXPECT_EQ(one.result.page->bits[0], 42);
    // Entry 42 was written as 42, 255 - 42 and 7.
    EXPECT_EQ((*one.result.page->palette)[42], (PaletteEntry {42, 213, 7, 0}));
    EXPECT_TRUE(one.result.baseName.empty());

    // 0x87 with u16 0: ten pixels from the left neighbour.
    Decoded ten(indexedFile(11, 1, {5, 0x87, 0, 0}));
    ASSERT_NE(ten.result.page, nullptr) << ten.result.error;
    // In an 8-bit copy command the low three bits give the length: 0 to 6 mean 3 to 9 pixels, and
    // 7 means 10 plus the 16-bit number that follows. With the first pixel that makes 11.
    EXPECT_EQ(rowBytes(*ten.result.page, 0), std::vector<uint8_t>(11, 5));

    // Literal runs, short and long, and a copy from the row above (0, -1).
    std::vector<uint8_t> data {1, 2, 3};            // pixel 0, then run of 3
    data.push_back(2);
    data.insert(data.end(), {2, 3, 4});
    data.push_back(0x80 | 7 << 3 | 1);              // neighbour 7 (0,-1), 4 pixels
    // A command byte below 0x7F is a literal run one longer than its value, so 2 brings in 2, 3, 4
    // and completes the first row. The last byte is 0xB9: neighbour 7, length code 1, thus four
    // pixels from the row above.
    Decoded rows(indexedFile(4, 2, {1, 2, 2, 3, 4, 0x80 | 7 << 3 | 1}));
    ASSERT_NE(rows.result.page, nullptr) << rows.result.error;
    EXPECT_EQ(rowBytes(*rows.result.page, 0), (std::vector<uint8_t> {1, 2, 3, 4}));
    EXPECT_EQ(rowBytes(*rows.result.page, 1), (std::vector<uint8_t> {1, 2, 3, 4}));

    std::vector<uint8_t> longRun {9, 0x7F, 2, 0}; // 130 literal pixels follow
    for (int i = 0; i < 130; ++i)
        longRun.push_back(uint8_t(i));
    Decoded run(indexedFile(131, 1, longRun));
    ASSERT_NE(run.result.page, nullptr) << run.result.error;
    // 0x7F is the long literal form, 128 plus the 16-bit number, here 128 + 2. The first pixel
    // stands apart, so the last literal, 129, lands at index 130.
    EXPECT_EQ(run.result.page->bits[130], 129);
}

TEST(OwnFormatTest, TrueColourCopiesAndRowSpreading)
{
    // 0x80: one pixel from the left; 0x83 with u16 0: four.
    Decoded copies(trueColourFile(6, 1, {1, 2, 3, 0x80, 0x83, 0, 0}));
    ASSERT_NE(copies.result.page, nullptr) << copies.result.error;
    // True-colour copies keep only two bits for the length: 0 to 2 mean 1 to 3 pixels, and 3 means
    // 4 plus the 16-bit number. The first pixel, one copy and four more fill the width of 6.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(pixelColour(*copies.result.page, x, 0), colourOf(1, 2, 3)) << x;

    // Five pixels wide: stride 16, so the rows are moved apart.
    std::vector<uint8_t> data {0, 0, 0, 8};
    // The command byte 8 announces nine literal pixels, numbered 1 to 9 after the black first one.
    // The run goes straight across the end of the first row, as commands take no notice of rows.
    for (int i = 1; i < 10; ++i)
        data.insert(data.end(), {uint8_t(i), uint8_t(10 * i), uint8_t(100 + i)});
    Decoded five(trueColourFile(5, 2, data));
    ASSERT_NE(five.result.page, nullptr) << five.result.error;
    EXPECT_EQ(five.result.page->stride, 16);
    // Pixel 5 opens the second row. A row has 15 bytes of colour but takes 16, so without the
    // spreading this pixel would start one byte too early.
    EXPECT_EQ(pixelColour(*five.result.page, 0, 1), colourOf(5, 50, 105));
    EXPECT_EQ(pixelColour(*five.result.page, 4, 1), colourOf(9, 90, 109));
    // Four pixels wide: 12 bytes, already a multiple of 4.
    data.resize(3 + 1 + 7 * 3);
    // The command now announces seven literals, which with the first pixel make the eight of a 4 x
    // 2 picture. Pixel 4 opens the second row.
    data[3] = 6;
    Decoded four(trueColourFile(4, 2, data));
    ASSERT_NE(four.result.page, nullptr) << four.result.error;
    EXPECT_EQ(four.result.page->stride, 12);
    EXPECT_EQ(pixelColour(*four.result.page, 0, 1), colourOf(4, 40, 104));
}

TEST(OwnFormatTest, DamagedDataIsReportedAndNeverReadOutside)
{
    auto big = header(kTrueColourSignature, 100000, 2, 3);
    big.insert(big.end(), {1, 2, 3});
    // 30000 x 30000 pixels of 3 bytes are 2.7 billion bytes, more than a signed 32-bit size can
    // hold, although each side alone looks harmless.
    auto huge = header(kTrueColourSignature, 30000, 30000, 3);
    huge.insert(huge.end(), {1, 2, 3});
    // The header keeps the low 32 bits, 0xFFFFFFFC, which is -4 when read as a signed number.
    auto negative = header(kTrueColourSignature, 2, 2, size_t(-4));
    // A difference file has the length of its base name as two bytes, low byte first, and then the
    // name, between header and data. The data size of 3 is correct, so only the name can be the
    // reason for the refusal.
    auto longName = header(kDifferenceSignature, 1, 1, 3);
    longName.insert(longName.end(), {0x2C, 0x01}); // 300 bytes
    longName.resize(longName.size() + 300, 'a');
    longName.insert(longName.end(), {1, 2, 3});
    // The error text is a part of the expected message, so each file must fail for its own reason.
    // True-colour copies have the neighbour number above the two length bits, 8-bit copies above
    // three. In a picture three wide, neighbour 6 works out to the pixel being written, which
    // holds nothing to copy yet.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* error;
    } cases[] = {
        {"copy before the first pixel", trueColourFile(2, 2, {1, 2, 3, 0x80 | 9 << 2}), "before the first pixel"},
        {"copy of the pixel itself", trueColourFile(3, 2, {1, 2, 3, 0x80 | 6 << 2}), "being written"},
        {"8-bit copy before the first", indexedFile(4, 4, {1, 0x80 | 13 << 3}), "before the first pixel"},
        {"data ends early", trueColourFile(3, 1, {1, 2, 3, 0x80}), "before the picture is complete"},
        {"literal past the data", trueColourFile(3, 1, {1, 2, 3, 1, 4, 5, 6}), "past the end of the data"},
        {"long count cut", trueColourFile(9, 1, {1, 2, 3, 0x83, 1}), "cut short"},
        {"no first pixel", trueColourFile(3, 1, {1, 2}), "data size"},
        {"width beyond memory", big, "size out of range"},
        {"area beyond memory", huge, "size out of range"},
        {"negative data size", negative, "data size"},
        {"data larger than the file", header(kTrueColourSignature, 2, 2, 50), "cut short"},
        {"base name too long", longName, "too long"},
        {"no signature", std::vector<uint8_t>(40, 0x98), "not a picture"},
        {"cut inside the header", std::vector<uint8_t>(kTrueColourSignature.begin(), kTrueColourSignature.end()),
            "cut short"},
    };
    for (const Case& k : cases) {
        Decoded d(k.file);
        EXPECT_EQ(d.result.page, nullptr) << k.name;
        EXPECT_NE(d.result.error.find(k.error), std::string::npos) << k.name << ": " << d.result.error;
        // A decoder that fails halfway must take its page out of the list again.
        EXPECT_EQ(d.pages.size(), 0u) << k.name;
    }
    // A run past the end of the picture stops there.
    Decoded over(trueColourFile(2, 1, {1, 2, 3, 0x83, 50, 0}));
    // The command asks for 4 + 50 pixels with only one left to fill. A copy that is too long is
    // cut and accepted, unlike data that runs out too early.
    ASSERT_NE(over.result.page, nullptr) << over.result.error;
    EXPECT_EQ(pixelColour(*over.result.page, 1, 0), colourOf(1, 2, 3));
    // Each decoder takes only its own kind.
    Decoded wrongKind(trueColourFile(1, 1, {1, 2, 3}), OwnKind::Indexed);
    EXPECT_EQ(wrongKind.result.page, nullptr);
    Decoded wrongKind8(indexedFile(1, 1, {1}), OwnKind::TrueColour);
    EXPECT_EQ(wrongKind8.result.page, nullptr);
}

namespace {

// Pictures of different character: noise, gradients, flat areas, stripes,
// and widths around the neighbours' reach.
Page& picture(PageList& pages, int kind, int32_t w, int32_t h, bool is8bit, uint32_t seed)
{
    // The page belongs to the list passed in, so the returned reference is good only while the
    // page stays there.
    Page& p = *pages.create(w, h, is8bit);
    // The seed is passed in and the generator's sequence is fixed by the C++ standard, so a
    // failing picture is the same on each run.
    std::mt19937 random(seed);
    for (int32_t y = 0; y < h; ++y) {
        // x counts bytes, not pixels. Kinds 2 and 3 divide by the pixel size so that the channels
        // of a pixel agree, while noise and gradient differ from byte to byte.
        for (int32_t x = 0; x < w * p.bytesPerPixel(); ++x) {
            uint8_t v = 0;
            // Kind 2 is a chequerboard of blocks 7 pixels wide and 5 high. Kind 3 repeats columns
            // of 0, 60 and 120, with about one byte in eight replaced by noise to break up the
            // runs.
            switch (kind) {
            case 0: v = uint8_t(random()); break;
            case 1: v = uint8_t(x * 3 + y * 5); break;
            case 2: v = (x / p.bytesPerPixel() / 7 + y / 5) % 2 ? 200 : 30; break;
            case 3: v = random() % 8 == 0 ? uint8_t(random()) : uint8_t((x / p.bytesPerPixel()) % 3 * 60); break;
            }
            p.row(y)[x] = v;
        }
    }
    if (is8bit)
        for (int i = 0; i < 256; ++i)
            (*p.palette)[i] = {uint8_t(i * 7), uint8_t(i), uint8_t(255 - i), 0};
    return p;
}

} // namespace

TEST(OwnFormatTest, EncodeThenDecodeGivesThePictureBack)
{
    PictureKey key;
    KeyTable table;
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = i * 0x9E3779B1u;
    key.setTable(table);
    key.setKey("secret");
    for (bool is8bit : {true, false}) {
        for (int kind = 0; kind < 4; ++kind) {
            // 1 x 1 has no command at all. In the narrow pictures a neighbour's offset can fall on
            // another row, before the first pixel or on the pixel itself, and the encoder must
            // avoid choosing those.
            for (auto [w, h] : {std::pair {1, 1}, {1, 9}, {2, 3}, {3, 3}, {5, 4}, {17, 6}, {64, 40}}) {
                PageList pages;
                Page& original = picture(pages, kind, w, h, is8bit, uint32_t(w * 31 + h));
                for (bool scrambled : {false, true}) {
                    // Scrambling is tried on true-colour pictures only.
                    if (scrambled && is8bit)
                        continue;
                    OwnEncodeOptions options;
                    options.scramble = scrambled ? &key : nullptr;
                    OwnEncodeResult e = encodeOwnPicture(original, options);
                    ASSERT_FALSE(e.bytes.empty()) << e.error;
                    // The key is passed for plain files too, where it must make no difference to
                    // the result.
                    OwnDecodeResult d = decodeOwnPicture(e.bytes, OwnKind::Any, pages, key);
                    ASSERT_NE(d.page, nullptr) << d.error << " kind " << kind << " " << w << "x" << h;
                    EXPECT_EQ(quoril::testing::pixelHash(*d.page), quoril::testing::pixelHash(original))
                        << "kind " << kind << " " << w << "x" << h << (is8bit ? " 8-bit" : "")
                        << (scrambled ? " scrambled" : "");
                    if (is8bit) {
                        // The palette is compared separately, since an 8-bit picture with the
                        // right indices could still show wrong colours.
                        EXPECT_EQ(*d.page->palette, *original.palette);
                    }
                    // The decoded page shares the list with the original, so it is released after
                    // each round, while the original is needed for the next one.
                    pages.release(d.page, true);
                }
            }
        }
    }
    // Flat and repeating pictures compress to a small part of their size.
    PageList pages;
    Page& stripes = picture(pages, 2, 640, 480, false, 1);
    OwnEncodeResult e = encodeOwnPicture(stripes);
    // The limit is a tenth of the 921600 bytes of pixels, or 92160.
    EXPECT_LT(e.bytes.size(), size_t(640 * 480 * 3 / 10));
}

TEST(OwnFormatTest, TheWrongKeyGivesABlackPictureOfTheStatedSize)
{
    PageList pages;
    KeyTable table {};
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = i * 2654435761u + 7;
    PictureKey right, wrong;
    // Both keys get the same table, so the text passed to setKey is the only difference between
    // them.
    right.setTable(table);
    wrong.setTable(table);
    right.setKey("right");
    wrong.setKey("wrong");
    Page& p = picture(pages, 0, 9, 4, false, 3);
    OwnEncodeOptions options;
    options.scramble = &right;
    OwnEncodeResult e = encodeOwnPicture(p, options);
    OwnDecodeResult d = decodeOwnPicture(e.bytes, OwnKind::TrueColour, pages, wrong);
    // A wrong key is not treated as damage: the caller gets a page it can use, with wrongKey set
    // to tell it from a picture that really is black.
    ASSERT_NE(d.page, nullptr);
    EXPECT_TRUE(d.wrongKey);
    EXPECT_EQ(d.page->width, 9);
    EXPECT_EQ(d.page->height, 4);
    for (size_t i = 0; i < d.page->byteCount(); ++i)
        ASSERT_EQ(d.page->bits[i], 0);
    // No key at all is the all-zero block, which is also wrong here.
    OwnDecodeResult none = decodeOwnPicture(e.bytes, OwnKind::TrueColour, pages, PictureKey {});
    EXPECT_TRUE(none.wrongKey);
}

TEST(OwnFormatTest, DifferenceRuleReplacesOnlyExactPureRedInsideA24BitBase)
{
    PageList pages;
    // The picture is one column wider than the base below, which leaves column 2 without a base
    // pixel.
    Page& pic = *pages.create(3, 2, false);
    auto set = [](Page& p, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* px = p.at(x, y);
        px[0] = b;
        px[1] = g;
        px[2] = r;
    };
    set(pic, 0, 0, 0, 0, 255);
    set(pic, 1, 0, 1, 0, 255); // blue 1: not the reserved colour
    set(pic, 2, 0, 0, 0, 255); // outside the smaller base
    set(pic, 0, 1, 0, 0, 255);
    Page& base = *pages.create(2, 2, false);
    // One byte value throughout makes each base pixel 0x444444, easy to tell from the reds.
    std::memset(base.bits, 0x44, base.byteCount());
    applyDifference(pic, base);
    EXPECT_EQ(pixelColour(pic, 0, 0), 0x444444u);
    EXPECT_EQ(pixelColour(pic, 1, 0), colourOf(1, 0, 255));
    // With no base pixel to take, the red stays as it is instead of being looked up outside the
    // base.
    EXPECT_EQ(pixelColour(pic, 2, 0), colourOf(0, 0, 255));
    EXPECT_EQ(pixelColour(pic, 0, 1), 0x444444u);
    Page& indexedBase = *pages.create(3, 2, true);
    set(pic, 0, 0, 0, 0, 255);
    // An 8-bit base holds indices, not colours, so the picture must come back unchanged.
    applyDifference(pic, indexedBase);
    EXPECT_EQ(pixelColour(pic, 0, 0), colourOf(0, 0, 255));

    // The encoder stores base pixels as pure red and refuses pure red that
    // the base does not have.
    OwnEncodeOptions options;
    options.base = &base;
    options.baseName = "base.rct";
    // Pixel (0, 0) is pure red again while the base has 0x44 there. Stored as it is, it would turn
    // into the base's colour on loading, so the encoder gives an error and no bytes.
    OwnEncodeResult refused = encodeOwnPicture(pic, options);
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_NE(refused.error.find("pure red"), std::string::npos);
    set(pic, 0, 0, 9, 9, 9);
    set(pic, 0, 1, 0x44, 0x44, 0x44);
    // Pixel (2, 0) is still pure red, yet this is accepted: it lies outside the base, where the
    // difference rule leaves red alone.
    OwnEncodeResult e = encodeOwnPicture(pic, options);
    ASSERT_FALSE(e.bytes.empty()) << e.error;
    PictureKey key;
    OwnDecodeResult d = decodeOwnPicture(e.bytes, OwnKind::TrueColour, pages, key);
    ASSERT_NE(d.page, nullptr) << d.error;
    EXPECT_EQ(d.baseName, "base.rct");
    // The decoder returns the stored red and the base's name. Putting the base pixels back is a
    // separate step, left to the caller and done by applyDifference below.
    EXPECT_EQ(pixelColour(*d.page, 0, 1), colourOf(0, 0, 255));
    applyDifference(*d.page, base);
    EXPECT_EQ(quoril::testing::pixelHash(*d.page), quoril::testing::pixelHash(pic));
}
