// The drawing calls: each formula at its limits through the script calls,
// clipping and marks, overlapping copies, format and array checks in their
// order, and one composite scene compared by pixel hash.
#include "graphics_fixture.h"

using namespace quoril;
using namespace quoril::graphics;
using quoril::testing::GraphicsFixture;

namespace {

// A script call is picked by number. The reports carry the script's names, which can differ from
// the constants: kOutline reports as fuchidori_copy and kMakeAlphaTable as make_alfa_table.
constexpr uint32_t kCreate = 0x83D81F59;
constexpr uint32_t kCreateWithAlpha = 0xF94B3586;
constexpr uint32_t kRelease = 0xC50DFD06;
constexpr uint32_t kPointGet = 0x4C310B4B;
constexpr uint32_t kPointSet = 0x7E277952;
constexpr uint32_t kBoxFill = 0xD01BE374;
constexpr uint32_t kExtBoxFill = 0xFDDF6C40;
constexpr uint32_t kMulBoxFill = 0x61BAE53C;
constexpr uint32_t kOverlayBoxFill = 0x89B59D02;
constexpr uint32_t kReverse = 0x053FAC99;
constexpr uint32_t kSepia = 0xFD128A61;
constexpr uint32_t kCopy = 0x56BBBA3A;
constexpr uint32_t kSwap = 0x87113971;
constexpr uint32_t kExtCopy = 0x30636D6E;
constexpr uint32_t kMulCopy = 0xA361D9F7;
constexpr uint32_t kRevMulCopy = 0x4697D2DD;
constexpr uint32_t kMakeAlphaTable = 0x3CAD3884;
constexpr uint32_t kAlphaTabledCopy = 0xE5E4E2FF;
constexpr uint32_t kOutline = 0x4AFC5C07;
constexpr uint32_t kMosaic = 0x9AC11F47;
constexpr uint32_t kRgb = 0x924EE3EB;
constexpr uint32_t kRgbTop = 0x54EF8174;
constexpr uint32_t kAlphaPage = 0x70612DB5;

class DrawingTest : public GraphicsFixture {
protected:
    // Colours hold red in the lowest byte, then green, then blue. The fill goes through kBoxFill,
    // so it leaves a mark; tests that count marks clear them after making their pages.
    int32_t colourPage(int32_t w, int32_t h, uint32_t colour = 0)
    {
        int32_t p = call(kCreate, {w, h});
        call(kBoxFill, {p, 0, 0, w, h, int32_t(colour)});
        return p;
    }
    int32_t indexedPage(int32_t w, int32_t h, int32_t index = 0)
    {
        // The third argument 0 asks for an 8-bit page, whose pixels are indices into a palette.
        int32_t p = call(kCreate, {w, h, 0});
        call(kBoxFill, {p, 0, 0, w, h, index});
        return p;
    }
    // Goes through the script call, so an 8-bit page answers with its palette colour, and a point
    // outside gives 0xFFFFFFFF, the -1 as unsigned.
    uint32_t at(int32_t p, int32_t x, int32_t y) { return uint32_t(call(kPointGet, {p, x, y})); }
    // Reads the stored byte itself: the index on an 8-bit page, blue on a colour page. The page
    // must exist and the point lie inside it.
    uint8_t byteAt(int32_t p, int32_t x, int32_t y) { return page(p)->at(x, y)[0]; }
};

} // namespace

TEST_F(DrawingTest, PointsInsideOutsideAndOnReleasedPages)
{
    int32_t p = colourPage(4, 3);
    call(kPointSet, {p, 2, 1, 0x112233});
    EXPECT_EQ(at(p, 2, 1), 0x112233u);
    EXPECT_EQ(page(p)->at(2, 1)[0], 0x11); // blue byte first
    // Column 4 is the first one outside a page 4 wide. Outside points answer -1 without a report,
    // and a write there is ignored just as quietly.
    EXPECT_EQ(call(kPointGet, {p, 4, 0}), -1);
    EXPECT_EQ(call(kPointGet, {p, 0, -1}), -1);
    call(kPointSet, {p, 9, 9, 1});
    int32_t g = indexedPage(2, 2, 7);
    // The new page's palette turns index 7 into a grey of 7 in each channel.
    EXPECT_EQ(at(g, 1, 1), 0x070707u);
    call(kPointSet, {g, 0, 0, 0x1234});
    // An 8-bit page keeps only the low byte of the colour.
    EXPECT_EQ(byteAt(g, 0, 0), 0x34);
    expectNoReport();
    call(kRelease, {p});
    // A missing page answers 0 and reports, unlike a point outside an existing page.
    EXPECT_EQ(call(kPointGet, {p, 0, 0}), 0);
    expectReport("grp_point_get : ページが存在しません");
    call(kPointSet, {p, 0, 0, 0});
    expectReport("grp_point_set : ページが存在しません");
}

TEST_F(DrawingTest, FillsClipAndMarkWhatTheyChange)
{
    int32_t p = colourPage(10, 6);
    m_marks.marks.clear();
    // Starting at x -2, a width of 5 leaves columns 0 to 2; from y 4, a height of 9 leaves rows 4
    // and 5. The mark must be this clipped rectangle, not the one asked for.
    call(kBoxFill, {p, -2, 4, 5, 9, 0xABCDEF});
    ASSERT_EQ(m_marks.marks.size(), 1u);
    EXPECT_EQ(m_marks.marks[0].rect, (Rect {0, 4, 3, 2}));
    EXPECT_EQ(at(p, 2, 5), 0xABCDEFu);
    EXPECT_EQ(at(p, 3, 5), 0u);
    EXPECT_EQ(at(p, 2, 3), 0u);
    m_marks.marks.clear();
    // x 10 is just past the last column, and the second fill has no width. Neither changes a
    // pixel, so neither may mark.
    call(kBoxFill, {p, 10, 0, 5, 5, 1});
    call(kBoxFill, {p, 0, 0, 0, 5, 1});
    EXPECT_TRUE(m_marks.marks.empty());
    int32_t g = indexedPage(3, 3);
    call(kBoxFill, {g, 0, 0, 3, 3, 0x1FF});
    EXPECT_EQ(byteAt(g, 2, 2), 0xFF);
    expectNoReport();
}

TEST_F(DrawingTest, ExtBoxFillAtItsLimits)
{
    // t is a transparency: up to 0 the fill is plain, from 255 on nothing changes. Between them
    // the new colour weighs 256 - t and the old one t + 1, so 127 gives 129 * 255 / 256 = 128 over
    // black.
    struct Case {
        int32_t t;
        uint32_t before, colour, expected;
    } cases[] = {
        {0, 0x102030, 0xC0B0A0, 0xC0B0A0},
        {-9, 0x102030, 0xC0B0A0, 0xC0B0A0},
        {255, 0x102030, 0xC0B0A0, 0x102030},
        {300, 0x102030, 0xC0B0A0, 0x102030},
        {127, 0x000000, 0x0000FF, (uint32_t((129 * 255) >> 8))},
    };
    for (const Case& k : cases) {
        int32_t p = colourPage(2, 2, k.before);
        call(kExtBoxFill, {p, 0, 0, 2, 2, int32_t(k.colour), k.t});
        EXPECT_EQ(at(p, 1, 1), k.expected) << "t=" << k.t;
    }
    int32_t g = indexedPage(1, 1, 100);
    call(kExtBoxFill, {g, 0, 0, 1, 1, 0x3C8, 127});
    // The colour integer taken whole: (128 * 100 + 129 * 0x3C8) >> 8, as a byte.
    EXPECT_EQ(byteAt(g, 0, 0), uint8_t((128 * 100 + 129 * 0x3C8) >> 8));
    expectNoReport();
}

TEST_F(DrawingTest, TrueColourOnlyEffects)
{
    int32_t p = colourPage(1, 1, 0x80C0FF);
    // Each channel is multiplied by the fill's channel plus one, so 0xFF leaves it as it was and 0
    // clears it.
    call(kMulBoxFill, {p, 0, 0, 1, 1, 0x7F00FF});
    // red 255 * 256 >> 8, green 192 * 1 >> 8, blue 128 * 128 >> 8
    EXPECT_EQ(at(p, 0, 0), colourOf(64, 0, 255));

    int32_t o = colourPage(1, 1, 0x40C0FF);
    call(kOverlayBoxFill, {o, 0, 0, 1, 1, 0x80FF80});
    // The page's own value picks the formula: red and blue meet the same fill value 128, but the
    // bright 255 takes the screen form and the dark 64 the product form. The results are 255, 255
    // and 64.
    int red = 2 * (255 + 128 - 255 * 128 / 255) - 255;
    int green = 2 * (192 + 255 - 192 * 255 / 255) - 255;
    int blue = 2 * 64 * 128 / 255;
    EXPECT_EQ(at(o, 0, 0), colourOf(uint8_t(blue), uint8_t(green), uint8_t(red)));

    int32_t r = colourPage(2, 1, 0x0000FF);
    // The rectangle is cut to the single pixel at x 1, so pixel 0 shows that the clip holds.
    call(kReverse, {r, 1, 0, 5, 5});
    EXPECT_EQ(at(r, 0, 0), 0x0000FFu);
    EXPECT_EQ(at(r, 1, 0), 0xFFFF00u);
    expectNoReport();

    int32_t g = indexedPage(2, 2);
    struct Case {
        uint32_t id;
        const char* message;
    } cases[] = {
        {kMulBoxFill, "grp_mulboxfill : 256色には対応していません。"},
        {kOverlayBoxFill, "grp_overlay_boxfill : 256色には対応していません。"},
        {kReverse, "grp_reverse : 256色には対応していません。"},
    };
    for (const Case& k : cases) {
        call(k.id, {g, 0, 0, 2, 2, 0});
        expectReport(k.message);
        call(k.id, {0, 0, 0, 2, 2, 0});
        // With page 0 the missing page is reported. The expected text is built from the call's
        // name up to the colon and the space after it, followed by the common message.
        expectReport(std::string(k.message).substr(0, std::string(k.message).find(':') + 2) + "ページが存在しません");
    }
}

TEST_F(DrawingTest, SepiaTonesPixelsOrThePalette)
{
    int32_t p = colourPage(2, 1, colourOf(10, 20, 30));
    const uint32_t dark = 0x102040, light = 0xF0E0D0;
    call(kSepia, {p, 0, 0, 1, 1, int32_t(dark), int32_t(light)});
    // The brightness weighs blue 1, green 4 and red 2, plus 1: 10 + 80 + 60 + 1 = 151, which
    // leaves 1898 for the dark tone. The two weights add up to 2049, and the shift by 11 divides
    // by 2048. Blue gives (1898 * 16 + 151 * 240) >> 11 = 32.
    int w = 10 + 4 * 20 + 2 * 30 + 1, u = 2049 - w;
    auto tone = [&](int a, int b) { return (u * a + w * b) >> 11; };
    uint32_t toned = colourOf(uint8_t(tone(0x10, 0xF0)), uint8_t(tone(0x20, 0xE0)), uint8_t(tone(0x40, 0xD0)));
    EXPECT_EQ(at(p, 0, 0), toned);
    EXPECT_EQ(at(p, 1, 0), colourOf(10, 20, 30)); // outside the rectangle
    call(kSepia, {p, 1, 0, 1, 1, int32_t(dark), int32_t(light), 255});
    // Strength 255: ((256 * old) + 1 * toned) / 256, almost the old pixel.
    EXPECT_EQ(at(p, 1, 0) & 0xFF, uint32_t((256 * 30 + tone(0x40, 0xD0)) / 256));

    int32_t g = indexedPage(4, 4, 9);
    m_marks.marks.clear();
    call(kSepia, {g, 0, 0, 1, 1, int32_t(dark), int32_t(light)});
    // The rectangle covers only pixel (0, 0), yet (3, 3) changes as well, because all pixels share
    // the palette. This is why the mark below is the whole page.
    EXPECT_NE(at(g, 3, 3), 0x090909u); // every pixel, through the palette
    ASSERT_EQ(m_marks.marks.size(), 1u);
    EXPECT_EQ(m_marks.marks[0].rect, (Rect {0, 0, 4, 4}));
    // An empty rectangle changes nothing, not even the palette.
    uint32_t before = at(g, 0, 0);
    // Corner (5, 5) lies outside the 4 by 4 page, so the clipped rectangle is empty.
    call(kSepia, {g, 5, 5, 1, 1, 0, 0xFFFFFF});
    EXPECT_EQ(at(g, 0, 0), before);
    expectNoReport();
}

TEST_F(DrawingTest, CopiesWithinOnePageShiftInsteadOfSmearing)
{
    int32_t p = call(kCreate, {4, 5});
    for (int y = 0; y < 5; ++y)
        call(kBoxFill, {p, 0, y, 4, 1, 0x10 * (y + 1)});
    // The rows hold 0x10 to 0x50 and move down by one. Copying from the top would read rows
    // already overwritten and fill the page with 0x10, so the copy has to work from the bottom
    // here.
    call(kCopy, {p, 0, 0, 4, 4, p, 0, 1});
    for (int y = 1; y < 5; ++y)
        EXPECT_EQ(at(p, 2, y), uint32_t(0x10 * y)) << y;
    EXPECT_EQ(at(p, 2, 0), 0x10u);
    // Missing corners default to the source's: a copy onto itself.
    int32_t q = colourPage(3, 3, 5);
    int32_t r = colourPage(3, 3, 9);
    call(kCopy, {q, 1, 1, 1, 1, r});
    // The corner was left out, so the pixel lands at (1, 1) as in the source; a default of (0, 0)
    // would have changed the other one checked.
    EXPECT_EQ(at(r, 1, 1), 5u);
    EXPECT_EQ(at(r, 0, 0), 9u);
    expectNoReport();
}

TEST_F(DrawingTest, CopyAndSwapCarryAlphaPagesAndCheckFormats)
{
    int32_t a = call(kCreateWithAlpha, {3, 3});
    int32_t b = call(kCreateWithAlpha, {3, 3});
    int32_t aAlpha = call(kAlphaPage, {a});
    int32_t bAlpha = call(kAlphaPage, {b});
    call(kBoxFill, {a, 0, 0, 3, 3, 0x111111});
    call(kBoxFill, {aAlpha, 0, 0, 3, 3, 40});
    call(kBoxFill, {b, 0, 0, 3, 3, 0x222222});
    call(kBoxFill, {bAlpha, 0, 0, 3, 3, 80});
    call(kCopy, {a, 0, 0, 1, 1, b, 2, 2});
    EXPECT_EQ(at(b, 2, 2), 0x111111u);
    // The alpha value travels with the colour although the call names only the colour pages.
    EXPECT_EQ(byteAt(bAlpha, 2, 2), 40);
    m_marks.marks.clear();
    call(kSwap, {a, 0, 0, 2, 1, b, 1, 0});
    EXPECT_EQ(at(a, 0, 0), 0x222222u);
    EXPECT_EQ(at(b, 1, 0), 0x111111u);
    EXPECT_EQ(byteAt(aAlpha, 0, 0), 80);
    EXPECT_EQ(byteAt(bAlpha, 2, 0), 40);
    // Both pages change, so each gets a mark, the first page's before the second's, and each at
    // its own corner.
    ASSERT_EQ(m_marks.marks.size(), 2u);
    EXPECT_EQ(m_marks.marks[0].rect, (Rect {0, 0, 2, 1}));
    EXPECT_EQ(m_marks.marks[1].rect, (Rect {1, 0, 2, 1}));
    expectNoReport();

    int32_t g = indexedPage(3, 3);
    // The second case has both pages missing and must report the source, which fixes the order of
    // the checks.
    struct Case {
        uint32_t id;
        std::vector<Arg> args;
        const char* message;
    } cases[] = {
        {kCopy, {a, 0, 0, 1, 1, g}, "grp_copy : 24Bit->8Bitのコピーです"},
        {kCopy, {0, 0, 0, 1, 1, 0}, "grp_copy : 転送元ページが存在しません"},
        {kCopy, {a, 0, 0, 1, 1, 0}, "grp_copy : 転送先ページが存在しません"},
        {kSwap, {a, 0, 0, 1, 1, g}, "grp_swap : 24Bit->8Bitのコピーです"},
        {kSwap, {g, 0, 0, 1, 1, a}, "grp_swap : 8Bit->24Bitのコピーです"},
        {kSwap, {0, 0, 0, 1, 1, a}, "grp_swap : 転送元ページが存在しません"},
        {kSwap, {g, 0, 0, 1, 1, 0}, "grp_swap : 転送先ページが存在しません"},
    };
    for (const Case& k : cases) {
        call(k.id, k.args);
        expectReport(k.message);
    }
    // The rejected copy and swap left the 8-bit page as it was.
    EXPECT_EQ(byteAt(g, 0, 0), 0);
}

TEST_F(DrawingTest, ExtCopyBlendsByAlphaOrByTransparency)
{
    // Through the source's alpha page.
    int32_t src = call(kCreateWithAlpha, {1, 1});
    call(kBoxFill, {src, 0, 0, 1, 1, 0xC8C8C8});
    call(kBoxFill, {call(kAlphaPage, {src}), 0, 0, 1, 1, 128});
    int32_t dst = colourPage(1, 1, 0x0A0A0A);
    call(kExtCopy, {src, 0, 0, 1, 1, dst, 0, 0, 0});
    // The source weighs its alpha, 128, and the old pixel 257 - 128 = 129: (1290 + 25600) >> 8 =
    // 105.
    EXPECT_EQ(at(dst, 0, 0) & 0xFF, uint32_t((129 * 10 + 128 * 200) >> 8));
    // Translucent with t; a missing t is 0 (a plain copy).
    int32_t plain = colourPage(1, 1, 0x646464);
    int32_t onto = colourPage(1, 1, 0);
    call(kExtCopy, {plain, 0, 0, 1, 1, onto, 0, 0, 128});
    // Without an alpha page, t gives the weights as in the box fill: 128 * 100 / 256 = 50 over
    // black.
    EXPECT_EQ(at(onto, 0, 0) & 0xFF, uint32_t((128 * 100) >> 8));
    call(kExtCopy, {plain, 0, 0, 1, 1, onto});
    EXPECT_EQ(at(onto, 0, 0), 0x646464u);
    // 8-bit without alpha onto 8-bit blends indices.
    int32_t g1 = indexedPage(1, 1, 200);
    int32_t g2 = indexedPage(1, 1, 100);
    call(kExtCopy, {g1, 0, 0, 1, 1, g2, 0, 0, 64});
    // (65 * 100 + 192 * 200) >> 8 = 175, taken on the indices themselves and not on palette
    // colours.
    EXPECT_EQ(byteAt(g2, 0, 0), (65 * 100 + 192 * 200) >> 8);
    expectNoReport();
    // An 8-bit target is refused when the source has an alpha page, even if the source is 8-bit
    // itself, and also when the source is in true colour.
    int32_t g3 = call(kCreateWithAlpha, {1, 1, 0});
    call(kExtCopy, {g3, 0, 0, 1, 1, g2});
    expectReport("grp_extcopy : 転送先に8ビットは指定できません");
    call(kExtCopy, {plain, 0, 0, 1, 1, g2});
    expectReport("grp_extcopy : 転送先に8ビットは指定できません");
}

TEST_F(DrawingTest, MaskCombinationsAndAlphaTables)
{
    int32_t s = indexedPage(1, 1, 100);
    int32_t d = indexedPage(1, 1, 200);
    call(kMulCopy, {s, 0, 0, 1, 1, d});
    // The source counts plus one, so 255 would leave the target as it is: 200 * 101 / 256 = 78.
    EXPECT_EQ(byteAt(d, 0, 0), (200 * 101) >> 8);
    int32_t e = indexedPage(1, 1, 200);
    call(kRevMulCopy, {s, 0, 0, 1, 1, e});
    // The same product on the inverted values, inverted back: 255 - 200 = 55 and 255 - 100 + 1 =
    // 156 give 33, so the result is 222.
    EXPECT_EQ(byteAt(e, 0, 0), 255 - ((55 * 156) >> 8));
    int32_t c = colourPage(1, 1);
    call(kMulCopy, {c, 0, 0, 1, 1, d});
    expectReport("grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません");
    call(kRevMulCopy, {s, 0, 0, 1, 1, c});
    expectReport("grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません");

    std::vector<int32_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = 300 - 2 * i; // clamped to 0..255
    int32_t from = indexedPage(3, 2, 10);
    int32_t to = indexedPage(2, 3, 1);
    m_marks.marks.clear();
    call(kMakeAlphaTable, {from, to, table});
    // Entry 10 is 280 and is cut to 255; further down, entry 200 is -100 and is cut to 0.
    EXPECT_EQ(byteAt(to, 1, 1), 255);
    // A 3 by 2 and a 2 by 3 page share only 2 by 2 pixels, so row 2 keeps its old value.
    EXPECT_EQ(byteAt(to, 1, 2), 1); // outside the common region
    call(kBoxFill, {from, 0, 0, 3, 2, 200});
    call(kMakeAlphaTable, {from, to, table});
    EXPECT_EQ(byteAt(to, 0, 0), 0);
    ASSERT_FALSE(m_marks.marks.empty());
    // The mark is the whole target page, not just the common region.
    EXPECT_EQ(m_marks.marks.back().rect, (Rect {0, 0, 2, 3}));
    // One entry short of 256 is refused, and a plain number in place of the array gets the same
    // report.
    call(kMakeAlphaTable, {from, to, std::vector<int32_t>(255, 0)});
    expectReport("make_alfa_table : 配列の要素が不足しています。");
    call(kMakeAlphaTable, {from, to, 5});
    expectReport("make_alfa_table : 配列の要素が不足しています。");
    call(kMakeAlphaTable, {c, to, table});
    expectReport("make_alfa_table : 転送元αのページが８ビットでは有りません");
    call(kMakeAlphaTable, {from, c, table});
    expectReport("make_alfa_table : 転送先αのページが８ビットでは有りません");
}

TEST_F(DrawingTest, AlphaTabledCopyUsesTheTableMadeAlphaAndKeepsTheSourcesOwn)
{
    int32_t src = call(kCreateWithAlpha, {2, 1});
    int32_t ownAlpha = call(kAlphaPage, {src});
    // The source's own alpha is opaque, so the blended result below can only come from the table.
    call(kBoxFill, {ownAlpha, 0, 0, 2, 1, 255});
    call(kBoxFill, {src, 0, 0, 2, 1, 0xC8C8C8});
    int32_t base = indexedPage(1, 1, 3); // smaller than the source
    std::vector<int32_t> table(256, 255);
    // The base page holds index 3, so this entry is the alpha of its only pixel.
    table[3] = 128;
    int32_t dst = colourPage(2, 1, 0x0A0A0A);
    call(kAlphaTabledCopy, {src, 0, 0, 2, 1, dst, 0, 0, base, table});
    EXPECT_EQ(at(dst, 0, 0) & 0xFF, uint32_t((129 * 10 + 128 * 200) >> 8));
    EXPECT_EQ(at(dst, 1, 0), 0x0A0A0Au); // cut to the alpha base page
    // The call blends with another alpha, but the source must still be tied to the same alpha page
    // afterwards, with its values unchanged.
    EXPECT_EQ(page(src)->alphaPage, page(ownAlpha));
    EXPECT_EQ(byteAt(ownAlpha, 0, 0), 255);
    size_t pages = m_graphics.pages().size();
    expectNoReport();
    int32_t g = indexedPage(2, 1);
    struct Case {
        std::vector<Arg> args;
        const char* message;
    } cases[] = {
        {{src, 0, 0, 1, 1, dst, 0, 0, 0, table}, "grp_alfa_tabled_copy : αのベースページが存在しません"},
        {{src, 0, 0, 1, 1, dst, 0, 0, dst, table}, "grp_alfa_tabled_copy : αのページが８ビットでは有りません"},
        {{src, 0, 0, 1, 1, g, 0, 0, base, table}, "grp_alfa_tabled_copy : 24Bit->8Bitのコピーです"},
        {{src, 0, 0, 1, 1, dst, 0, 0, base, std::vector<int32_t>(10)},
            "grp_alfa_tabled_copy : 配列の要素が不足しています。"},
        {{src, 0, 0, 1, 1, 0, 0, 0, base, table}, "grp_alfa_tabled_copy : 転送先ページが存在しません"},
    };
    for (const Case& k : cases) {
        call(kAlphaTabledCopy, k.args);
        expectReport(k.message);
    }
    // The refused calls are counted too, so a temporary page must not be left behind on an error
    // path either.
    EXPECT_EQ(m_graphics.pages().size(), pages + 1); // only g; no temporary page left
}

TEST_F(DrawingTest, OutlineCompositingOperations)
{
    const uint32_t S = colourOf(100, 100, 100), D = colourOf(50, 50, 50);
    const int32_t K = 0x00282828; // 40 in every channel
    // The top two bits of op choose the group. Below 64 the result is built from the source, from
    // 64 on from the destination, from 128 on it is the entry's colour, and 192 leaves the pixel
    // alone. Op 5 mixes in fifteenths, (250 + 1000) / 15 = 83; 16 adds K and 32 subtracts it. From
    // 128 on the low bits set the alpha: 0 scales it to 200 * 100 / 256 = 78, 3 gives 51, and 15
    // takes the source's 100.
    struct Case {
        int op;
        uint32_t colour;
        int alpha; // expected destination alpha (source 100, destination 200)
    } cases[] = {
        {0, S, 100},
        {5, colourOf(uint8_t((5 * 50 + 10 * 100) / 15), uint8_t((5 * 50 + 10 * 100) / 15),
                uint8_t((5 * 50 + 10 * 100) / 15)), 100},
        {16 + 1, colourOf(140, 140, 140), 100},
        {32 + 1, colourOf(60, 60, 60), 100},
        {48 + 1, D, 200},
        {64 + 16, colourOf(90, 90, 90), 200},
        {64 + 32, colourOf(10, 10, 10), 200},
        {64 + 48, D, 200},
        {128, colourOf(40, 40, 40), (200 * 100) >> 8},
        {128 + 3, colourOf(40, 40, 40), 17 * 3},
        {128 + 15, colourOf(40, 40, 40), 100},
        {192, D, 200},
    };
    for (const Case& k : cases) {
        // Each case gets new pages, since the call changes the destination's colour and alpha in
        // place.
        int32_t src = call(kCreateWithAlpha, {1, 1});
        call(kBoxFill, {src, 0, 0, 1, 1, int32_t(S)});
        call(kBoxFill, {call(kAlphaPage, {src}), 0, 0, 1, 1, 100});
        int32_t dst = call(kCreateWithAlpha, {1, 1});
        call(kBoxFill, {dst, 0, 0, 1, 1, int32_t(D)});
        call(kBoxFill, {call(kAlphaPage, {dst}), 0, 0, 1, 1, 200});
        int32_t table = indexedPage(1, 1, 7);
        std::vector<int32_t> entries(256, 0);
        // The table page holds 7, so only entry 7 is used. The shift is done unsigned, because ops
        // from 128 on reach the sign bit.
        entries[7] = int32_t(uint32_t(k.op) << 24 | uint32_t(K));
        call(kOutline, {src, dst, table, 0, 0, entries});
        EXPECT_EQ(at(dst, 0, 0), k.colour) << "op " << k.op;
        EXPECT_EQ(byteAt(call(kAlphaPage, {dst}), 0, 0), k.alpha) << "op " << k.op;
    }
    expectNoReport();
    int32_t c = colourPage(1, 1);
    int32_t g = indexedPage(1, 1);
    std::vector<int32_t> entries(256);
    // Each of these calls has one wrong argument: a true-colour table page, an 8-bit source, a
    // short array and a missing table page.
    call(kOutline, {c, c, c, 0, 0, entries});
    expectReport("fuchidori_copy : αテーブルページが８ビットでは有りません");
    call(kOutline, {g, c, g, 0, 0, entries});
    expectReport("fuchidori_copy : 8bitには対応していません");
    call(kOutline, {c, c, g, 0, 0, std::vector<int32_t>(100)});
    expectReport("fuchidori_copy : 配列の要素が不足しています。");
    call(kOutline, {c, c, 0, 0, 0, entries});
    expectReport("fuchidori_copy : αテーブルページが存在しません");
}

TEST_F(DrawingTest, MosaicCellsAndColourHelpers)
{
    int32_t src = colourPage(9, 7, 0x336699);
    int32_t dst = colourPage(9, 7);
    // A cell of one pixel makes the mosaic a plain copy.
    call(kMosaic, {src, 0, 0, 9, 7, dst, 0, 0, 1});
    EXPECT_EQ(quoril::testing::pixelHash(*page(dst)), quoril::testing::pixelHash(*page(src)));
    // Larger cells are one colour each: a two-colour source gives cells of
    // the mean of their samples.
    int32_t stripes = colourPage(8, 8, 0);
    call(kBoxFill, {stripes, 0, 0, 8, 4, 0xFFFFFF});
    int32_t out = colourPage(8, 8, 0x123456);
    call(kMosaic, {stripes, 0, 0, 8, 8, out, 0, 0, 4});
    // The colours change at y 4, exactly where a cell of 4 ends, so no cell mixes them and the
    // means stay pure.
    EXPECT_EQ(at(out, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(out, 7, 7), 0u);
    // A negative size works like 1, so the result equals the source again.
    call(kMosaic, {stripes, 0, 0, 8, 8, out, 0, 0, -3});
    EXPECT_EQ(quoril::testing::pixelHash(*page(out)), quoril::testing::pixelHash(*page(stripes)));
    expectNoReport();
    call(kMosaic, {src, 0, 0, 1, 1, indexedPage(1, 1), 0, 0, 2});
    expectReport("make_mosaic : 8Bitには対応していません");

    // Values are cut to 0..255 first: 300 becomes 0xFF in the low byte, and -5 becomes 0 in the
    // blue one.
    EXPECT_EQ(call(kRgb, {300, 128, -5}), 0x0080FF);
    // The fourth value goes into the top byte, which makes the result negative as a signed number;
    // hence the cast.
    EXPECT_EQ(uint32_t(call(kRgbTop, {1, 2, 3, 255})), 0xFF030201u);
}

TEST_F(DrawingTest, ACompositeSceneHasTheExpectedPixels)
{
    // Every kernel in one picture; a change in any formula or in the clipping
    // changes the hash, and the scene is written as a PNG when it does.
    int32_t scene = call(kCreateWithAlpha, {64, 48});
    for (int y = 0; y < 48; ++y)
        call(kBoxFill, {scene, 0, y, 64, 1, int32_t(colourOf(uint8_t(y * 5), uint8_t(255 - y * 3), uint8_t(y * 2)))});
    // The order of the calls is part of the expected picture, as later ones read what earlier ones
    // drew.
    call(kExtBoxFill, {scene, 5, 5, 30, 20, 0x3060C0, 100});
    call(kReverse, {scene, 40, -10, 40, 30});
    call(kSepia, {scene, 0, 30, 20, 18, 0x102040, 0xE0F0FF, 64});
    call(kOverlayBoxFill, {scene, 20, 30, 20, 18, 0x808040});
    call(kMulBoxFill, {scene, 40, 30, 30, 18, 0xC08040});
    int32_t sprite = call(kCreateWithAlpha, {16, 16});
    int32_t spriteAlpha = call(kAlphaPage, {sprite});
    for (int i = 0; i < 16; ++i) {
        call(kBoxFill, {sprite, i, 0, 1, 16, int32_t(colourOf(uint8_t(i * 16), 40, uint8_t(255 - i * 16)))});
        // The alpha grows by row from 0 to 15 * 17 = 255 while the colour changes by column, so
        // the sprite brings many pairs of colour and alpha.
        call(kBoxFill, {spriteAlpha, 0, i, 16, 1, i * 17});
    }
    // At (50, 40) the sprite hangs 2 columns over the right edge and 8 rows over the bottom; the
    // next copy hangs 4 columns over the left.
    call(kExtCopy, {sprite, 0, 0, 16, 16, scene, 50, 40, 30});
    call(kExtCopy, {sprite, 0, 0, 16, 16, scene, -4, 2, 0});
    // Source and target overlap within the page, so the direction of the copy shows in the hash.
    call(kCopy, {scene, 0, 0, 32, 24, scene, 3, 2});
    // The swap also stays within one page, but its two squares are apart; the second ends exactly
    // at the bottom right corner.
    call(kSwap, {scene, 0, 0, 10, 10, scene, 54, 38});
    ASSERT_TRUE(quoril::testing::hashIs(*page(scene), 0x55F1C00280943946ull, "drawing-composite"));
}
