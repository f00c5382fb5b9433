// The PNG, BMP and JPEG readers: every PNG colour type and bit depth,
// interlaced or not, transparency, BMP depths and row orders, JPEG colour
// and grey, and files the readers refuse.
#include "graphics_fixture.h"

#include "graphics/bmp_decoder.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/png_decoder.h"
#include "picture_files.h"

#include <cmath>

using namespace quoril;
using namespace quoril::graphics;
using quoril::testing::PngSpec;

namespace {

// Samples of a w x h picture as rows of `bits`-wide values, packed
// big-endian as PNG stores them.
std::vector<uint8_t> packSamples(const std::vector<uint32_t>& samples, int perRow, int rows, int bits)
{
    // Samples are counted, not pixels: perRow is the width times the channel count. 16-bit values
    // go out high byte first, 8-bit values as they are, and smaller ones collect in acc until a
    // byte is full.
    std::vector<uint8_t> out;
    for (int y = 0; y < rows; ++y) {
        // The accumulator restarts with each row because a PNG row begins on a byte boundary,
        // whatever the depth.
        uint32_t acc = 0;
        int filled = 0;
        for (int i = 0; i < perRow; ++i) {
            uint32_t v = samples[size_t(y) * perRow + i];
            if (bits == 16) {
                out.push_back(uint8_t(v >> 8));
                out.push_back(uint8_t(v));
                continue;
            }
            if (bits == 8) {
                out.push_back(uint8_t(v));
                continue;
            }
            // The first sample ends up in the highest bits. At 2 bits the samples 1, 2, 3, 0
            // become 01 10 11 00, which is 0x6C.
            acc = acc << bits | v;
            filled += bits;
            // The test for exactly 8 works because the depths that get here, 1, 2 and 4, divide 8
            // evenly.
            if (filled == 8) {
                out.push_back(uint8_t(acc));
                acc = 0;
                filled = 0;
            }
        }
        // A last partial byte is moved up to the high end. A row of 11 one-bit samples leaves 3
        // bits over, which are shifted left by 5.
        if (filled)
            out.push_back(uint8_t(acc << (8 - filled)));
    }
    return out;
}

// The 8-bit value a sample of `bits` bits becomes: low depths are scaled up,
// 16-bit samples rounded.
uint8_t widen(uint32_t v, int bits)
{
    // 65535 / 255 is 257, so this divides by 257 and rounds to nearest: 128 gives 0 and 129 gives
    // 1. Merely dropping the low byte would give 0 for both.
    if (bits == 16)
        return uint8_t(std::lround(v * 255.0 / 65535.0));
    // The divisor is 1, 3, 15 or 255, each of which divides 255, so the scaling is exact: the
    // 2-bit value 2 becomes 170 and the top value becomes 255.
    return uint8_t(v * 255 / ((1u << bits) - 1));
}

} // namespace

// Expected colours are worked out from the raw samples, not from a second decoder, so a mistake in
// unpacking, scaling or de-interlacing shows up at the pixel where it happens.
TEST(PngReaderTest, EveryColourTypeAndDepthInterlacedOrNot)
{
    // These fifteen pairs of colour type and bit depth are the ones the PNG format allows.
    struct Case {
        int colourType;
        int bits;
    } cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2}, {3, 4}, {3, 8}, {4, 8},
        {4, 16}, {6, 8}, {6, 16}};
    // Neither size is a multiple of 8. Rows of 1, 2 and 4 bits therefore end inside a byte, and
    // the interlace passes differ in size.
    const int w = 11, h = 7;
    for (const Case& k : cases) {
        for (bool interlaced : {false, true}) {
            int channels = k.colourType == 0 || k.colourType == 3 ? 1 : k.colourType == 4 ? 2 : k.colourType == 2 ? 3 : 4;
            // The largest sample value at this depth, 1 for one bit and 65535 for sixteen. The
            // remainder by top + 1 below keeps samples in range, so for palette pictures each
            // sample is a valid index.
            uint32_t top = (1u << k.bits) - 1;
            std::vector<uint32_t> samples;
            // The multiplication wraps in 32 bits and scatters neighbouring positions, so a
            // swapped channel, column or row is unlikely to go unnoticed. The formula has no
            // random part, so a failure can be repeated.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < channels; ++c)
                        samples.push_back((uint32_t(x * 37 + y * 101 + c * 59) * 2654435761u >> 7) % (top + 1));
            PngSpec recipe;
            recipe.width = w;
            recipe.height = h;
            recipe.colourType = k.colourType;
            recipe.bitDepth = k.bits;
            recipe.interlaced = interlaced;
            recipe.rows = packSamples(samples, w * channels, h, k.bits);
            // The palette has exactly one entry per possible index, stored red, green, blue. The
            // casts wrap, as 11 * i passes 255 from i = 24 on, and the expected colours below wrap
            // the same way.
            if (k.colourType == 3)
                for (int i = 0; i < (1 << k.bits); ++i)
                    recipe.palette.insert(recipe.palette.end(), {uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 11)});
            std::vector<uint8_t> file = quoril::testing::makePng(recipe);
            ASSERT_FALSE(file.empty());
            PageList pages;
            DecodedPicture d = decodePng(file, pages);
            std::string what = "type " + std::to_string(k.colourType) + " depth " + std::to_string(k.bits) +
                (interlaced ? " interlaced" : "");
            ASSERT_TRUE(d.ok()) << what << ": " << d.error;
            // Palette and grey files also become true-colour pages here, since decodePng is called
            // without its third argument.
            ASSERT_FALSE(d.colour->is8bit);
            // An alpha page is expected for types 4 and 6 only. The others carry no alpha channel,
            // and no transparency chunk is asked for here.
            EXPECT_EQ(d.alpha != nullptr, channels == 2 || channels == 4) << what;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Samples of a pixel lie side by side, so the pixel index is multiplied by the
                    // channel count. Alpha, where there is one, comes last.
                    const uint32_t* s = &samples[(size_t(y) * w + x) * channels];
                    uint8_t r, g, b;
                    if (k.colourType == 3) {
                        r = uint8_t(s[0] * 3);
                        g = uint8_t(255 - s[0]);
                        b = uint8_t(s[0] * 11);
                    } else if (channels <= 2) {
                        r = g = b = widen(s[0], k.bits);
                    } else {
                        r = widen(s[0], k.bits);
                        g = widen(s[1], k.bits);
                        b = widen(s[2], k.bits);
                    }
                    // colourOf takes blue first, so the PNG's red, green, blue order is reversed
                    // in the call.
                    ASSERT_EQ(pixelColour(*d.colour, x, y), colourOf(b, g, r)) << what << " at " << x << "," << y;
                    if (d.alpha) {
                        uint8_t a = widen(s[channels - 1], k.bits);
                        // Alpha pages hold the reverse of PNG alpha: 0 is opaque and 255 fully
                        // transparent.
                        ASSERT_EQ(d.alpha->at(x, y)[0], 255 - a) << what << " alpha at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(PngReaderTest, TransparencyChunksGiveAlphaPages)
{
    // Palette entries with and without a transparency entry.
    PngSpec palette;
    palette.width = 3;
    palette.colourType = 3;
    palette.rows = {0, 1, 2};
    palette.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Two entries for three colours: index 2 has none, and PNG treats such an index as opaque.
    // Stored reversed, 0 becomes 255, 100 becomes 155 and the missing entry becomes 0.
    palette.transparentIndex = {0, 100};
    PageList pages;
    DecodedPicture d = decodePng(quoril::testing::makePng(palette), pages);
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_NE(d.alpha, nullptr);
    EXPECT_EQ(d.alpha->bits[0], 255);
    EXPECT_EQ(d.alpha->bits[1], 155);
    EXPECT_EQ(d.alpha->bits[2], 0);
    EXPECT_EQ(pixelColour(*d.colour, 1, 0), colourOf(60, 50, 40));

    // Kept as indices for the 8-bit encoder.
    DecodedPicture kept = decodePng(quoril::testing::makePng(palette), pages, {true});
    ASSERT_TRUE(kept.ok());
    EXPECT_TRUE(kept.colour->is8bit);
    // The index itself survives instead of the colour. The palette is turned to blue, green, red,
    // so the file's 70, 80, 90 is expected as 90, 80, 70, and the alpha page is still made.
    EXPECT_EQ(kept.colour->bits[2], 2);
    EXPECT_EQ((*kept.colour->palette)[2], (PaletteEntry {90, 80, 70, 0}));
    EXPECT_EQ(kept.alpha->bits[0], 255);

    // A transparent colour: that colour 255, every other pixel 0.
    PngSpec rgb;
    rgb.width = 2;
    // The second pixel differs from the transparent colour by one step of blue, which must be
    // enough to keep it opaque.
    rgb.rows = {1, 2, 3, 1, 2, 4};
    rgb.transparentColour = true;
    rgb.trnsRed = 1;
    rgb.trnsGreen = 2;
    rgb.trnsBlue = 3;
    DecodedPicture t = decodePng(quoril::testing::makePng(rgb), pages);
    ASSERT_TRUE(t.ok()) << t.error;
    ASSERT_NE(t.alpha, nullptr);
    EXPECT_EQ(t.alpha->bits[0], 255);
    EXPECT_EQ(t.alpha->bits[1], 0);

    PngSpec grey;
    grey.width = 2;
    grey.colourType = 0;
    grey.bitDepth = 4;
    // One byte holds both 4-bit pixels, 5 in the high half and 10 in the low half.
    grey.rows = {0x5A};
    grey.transparentColour = true;
    // The transparent grey is given at the file's own depth, so it has to be compared with the
    // sample before widening. Once widened, the 10 would be 170 and no longer match.
    grey.trnsGrey = 0xA;
    DecodedPicture g = decodePng(quoril::testing::makePng(grey), pages);
    ASSERT_TRUE(g.ok()) << g.error;
    EXPECT_EQ(g.alpha->bits[0], 0);
    EXPECT_EQ(g.alpha->bits[1], 255);
    // The sample 5 is widened by 17 to 85, which is 0x55 in each channel.
    EXPECT_EQ(pixelColour(*g.colour, 0, 0), 0x555555u);
}

TEST(PngReaderTest, DamagedFilesAreRefusedWithoutLeavingPages)
{
    PngSpec recipe;
    recipe.width = 40;
    recipe.height = 30;
    recipe.rows.assign(40 * 30 * 3, 77);
    std::vector<uint8_t> file = quoril::testing::makePng(recipe);
    std::vector<uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
    std::vector<uint8_t> flipped = file;
    flipped[file.size() / 2] ^= 0xFF;
    std::vector<uint8_t> wide = file;
    // The width follows the 8-byte signature and the chunk's length and type, high byte first, so
    // 40 becomes 0x7F000028.
    wide[16] = 0x7F; // width 2^31-ish in IHDR (and its CRC no longer matches)
    for (const auto& bad : {cut, flipped, wide, std::vector<uint8_t>(file.begin(), file.begin() + 8)}) {
        // A new list for each file, so a count of 0 shows that a page begun before the damage was
        // found has been released again.
        PageList pages;
        DecodedPicture d = decodePng(bad, pages);
        EXPECT_FALSE(d.ok());
        EXPECT_EQ(d.code, 7);
        EXPECT_FALSE(d.error.empty());
        EXPECT_EQ(pages.size(), 0u);
    }
    int32_t w = 0, h = 0;
    // The undamaged file is used here, which shows that the damage above was done to copies and
    // that the size can be read without a page list.
    EXPECT_TRUE(readPngSize(file, w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
}

TEST(BmpReaderTest, DepthsRowOrdersAndAlpha)
{
    std::vector<uint8_t> palette;
    // Entries are blue, green, red and a spare byte. Only four are supplied, fewer than an 8-bit
    // file can address.
    for (int i = 0; i < 4; ++i)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0});
    // Both row orders must give the same page. In the 8-bit picture the two rows start with 0 and
    // 3, so a reader that ignored the order would put 0 at (0, 1).
    for (bool topDown : {false, true}) {
        PageList pages;
        DecodedPicture p8 = decodeBmp(quoril::testing::makeBmp(3, 2, 8, {0, 1, 2, 3, 3, 1}, palette, topDown), pages);
        ASSERT_TRUE(p8.ok()) << p8.error;
        EXPECT_TRUE(p8.colour->is8bit);
        EXPECT_EQ(p8.colour->at(0, 1)[0], 3);
        EXPECT_EQ((*p8.colour->palette)[3], (PaletteEntry {3, 6, 9, 0}));
        EXPECT_EQ((*p8.colour->palette)[4], (PaletteEntry {0, 0, 0, 0})); // past the colour count

        // A 24-bit row of one pixel is 3 bytes, which BMP pads to 4. Reading the fourth row
        // correctly depends on skipping that padding.
        std::vector<uint8_t> rgb {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        DecodedPicture p24 = decodeBmp(quoril::testing::makeBmp(1, 4, 24, rgb, {}, topDown), pages);
        ASSERT_TRUE(p24.ok()) << p24.error;
        EXPECT_EQ(pixelColour(*p24.colour, 0, 3), colourOf(10, 11, 12));
        EXPECT_EQ(p24.alpha, nullptr);

        // One alpha byte other than zero is enough to make the alpha channel count. The values are
        // reversed as for PNG, so 0 becomes 255 and 200 becomes 55.
        std::vector<uint8_t> bgra {1, 2, 3, 0, 4, 5, 6, 200};
        DecodedPicture p32 = decodeBmp(quoril::testing::makeBmp(2, 1, 32, bgra, {}, topDown), pages);
        ASSERT_TRUE(p32.ok()) << p32.error;
        EXPECT_EQ(pixelColour(*p32.colour, 1, 0), colourOf(4, 5, 6));
        ASSERT_NE(p32.alpha, nullptr);
        EXPECT_EQ(p32.alpha->bits[0], 255);
        EXPECT_EQ(p32.alpha->bits[1], 55);

        // Alpha bytes all zero: the file has no alpha after all.
        DecodedPicture none = decodeBmp(quoril::testing::makeBmp(2, 1, 32, {1, 2, 3, 0, 4, 5, 6, 0}), pages);
        ASSERT_TRUE(none.ok());
        EXPECT_EQ(none.alpha, nullptr);
    }
}

TEST(BmpReaderTest, UnsupportedAndDamagedFilesGiveNoPage)
{
    // Each damaged file below is a copy of this one with a single change, so a refusal can be put
    // down to that change.
    std::vector<uint8_t> good = quoril::testing::makeBmp(4, 4, 24, std::vector<uint8_t>(48, 9));
    std::vector<uint8_t> depth16 = good;
    // Offset 28 is the low byte of the bit count, and offset 30 below is the low byte of the
    // compression field, where 0 means plain rows.
    depth16[28] = 16;
    std::vector<uint8_t> compressed = good;
    compressed[30] = 1;
    std::vector<uint8_t> cut(good.begin(), good.end() - 10);
    std::vector<uint8_t> huge = good;
    // Offsets 18 to 21 are the width, low byte first. It becomes 0x0FFFFFFF, or 268435455 pixels,
    // while the file still has data for 4 per row.
    huge[18] = 0xFF;
    huge[19] = 0xFF;
    huge[20] = 0xFF;
    huge[21] = 0x0F;
    std::vector<uint8_t> badHeader = good;
    // Offset 14 holds the size of the information header, normally 40. A value of 20 is too short
    // for the fields read from it.
    badHeader[14] = 20;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {{"16 bits", depth16}, {"compressed", compressed}, {"cut", cut}, {"huge", huge},
        {"header size", badHeader}, {"not BMP", {'B', 'X'}}, {"empty", {}}};
    for (const Case& k : cases) {
        PageList pages;
        DecodedPicture d = decodeBmp(k.file, pages);
        EXPECT_FALSE(d.ok()) << k.name;
        EXPECT_FALSE(d.error.empty()) << k.name;
        EXPECT_EQ(pages.size(), 0u) << k.name;
    }
}

TEST(JpegReaderTest, ColourAndGreyFilesAndDamagedOnes)
{
    // The pictures are one flat colour, so JPEG has no edges to blur. What remains is rounding,
    // which the small tolerances allow for.
    const int w = 16, h = 8;
    std::vector<uint8_t> rgb, grey;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb.insert(rgb.end(), {200, 100, 50});
            grey.push_back(120);
        }
    PageList pages;
    DecodedPicture c = decodeJpeg(quoril::testing::makeJpeg(w, h, 3, rgb, 100), pages);
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_EQ(c.colour->width, w);
    // The value has red in its lowest byte, then green, then blue, which is why 200 is looked for
    // first.
    uint32_t px = pixelColour(*c.colour, 5, 5);
    EXPECT_NEAR(int(px & 0xFF), 200, 3);
    EXPECT_NEAR(int(px >> 8 & 0xFF), 100, 3);
    EXPECT_NEAR(int(px >> 16 & 0xFF), 50, 3);

    std::vector<uint8_t> greyFile = quoril::testing::makeJpeg(w, h, 1, grey, 100);
    DecodedPicture g = decodeJpeg(greyFile, pages);
    ASSERT_TRUE(g.ok()) << g.error;
    EXPECT_FALSE(g.colour->is8bit);
    uint32_t gp = pixelColour(*g.colour, 3, 3);
    // A grey file is spread to three equal channels on a true-colour page.
    EXPECT_EQ(gp & 0xFF, gp >> 8 & 0xFF);
    EXPECT_EQ(gp & 0xFF, gp >> 16 & 0xFF);
    EXPECT_NEAR(int(gp & 0xFF), 120, 2);
    int32_t sw = 0, sh = 0;
    EXPECT_TRUE(readJpegSize(greyFile, sw, sh));
    EXPECT_EQ(sh, h);

    // The list still holds the two good pictures, so the damaged files are checked against this
    // count and not against zero.
    size_t before = pages.size();
    std::vector<uint8_t> cut(greyFile.begin(), greyFile.begin() + 20);
    std::vector<uint8_t> garbage(200, 0xFF);
    // FF D8 is the marker that opens a JPEG file. The garbage passes a check of the first two
    // bytes and has to fail later, while segments are being read.
    garbage[1] = 0xD8;
    for (const auto& bad : {cut, garbage, std::vector<uint8_t> {1, 2, 3}}) {
        DecodedPicture d = decodeJpeg(bad, pages);
        EXPECT_FALSE(d.ok());
        EXPECT_FALSE(d.error.empty());
    }
    EXPECT_EQ(pages.size(), before);
}
