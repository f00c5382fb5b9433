// The scaled and rotated copies: the stretch's error stepping and its
// scale-keeping clip, the whole-turn shortcuts and mirroring of the
// rotating copy, the bilinear scaler's trimming and its threads, and the
// two script calls with their reports and marks.
#include "graphics_fixture.h"

#include "graphics/bilinear_scale.h"
#include "graphics/rotate_zoom_copy.h"
#include "graphics/scaling_calls.h"
#include "graphics/stretch_copy.h"

#include <random>

using namespace quoril;
using namespace quoril::graphics;
using quoril::testing::GraphicsFixture;
using quoril::testing::hashIs;
using quoril::testing::pixelHash;

namespace {

// Pixel (x, y) of a marked page is blue = x, green = y, red = 0x80.
void markPixels(Page& p)
{
    // Coordinates are stored in one byte each, so a marked page must be at most 256 pixels on a
    // side, or from() would report the position modulo 256.
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = 0x80;
        }
}
// Source coordinates found at (x, y), or (-1, -1) for an untouched pixel.
std::pair<int, int> from(const Page& p, int32_t x, int32_t y)
{
    const uint8_t* px = p.at(x, y);
    // The red byte tells a copied pixel from an untouched one, so this works only on copies that
    // move whole pixels from a marked page onto a page whose own red bytes are not 0x80.
    if (px[2] != 0x80)
        return {-1, -1};
    return {px[0], px[1]};
}

// A 24-bit page with an 8-bit alpha page of its size.
Page& withAlpha(PageList& pages, int32_t w, int32_t h)
{
    // The reference is still used after the second create, so it relies on the list keeping a page
    // at the same address while it grows.
    Page& p = *pages.create(w, h, false);
    p.alphaPage = pages.create(w, h, true);
    return p;
}

void randomPixels(Page& p, uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, so a failing comparison can be
    // repeated with the same picture.
    std::mt19937 random(seed);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t i = 0; i < p.width * p.bytesPerPixel(); ++i)
            p.row(y)[i] = static_cast<uint8_t>(random());
}

} // namespace

TEST(StretchTest, EnlargesByRepeatingAndShrinksByErrorSteps)
{
    // The picks follow the source position under each destination pixel's centre, (2i + 1) * 4 /
    // (2 * size), rounded down: size 3 gives 0.67, 2 and 3.33, so 0, 2, 3. Where the position is a
    // whole number, shrinking takes that source pixel (size 2 picks 1 and 3), while enlarging
    // still takes the one before it (size 6, index 1 falls on 1 and shows 0).
    struct Case {
        int32_t size;
        std::vector<int> picks; // source index of each destination index
    } cases[] = {
        {8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {2, {1, 3}},
        {4, {0, 1, 2, 3}},
        {3, {0, 2, 3}},
        {6, {0, 0, 1, 2, 2, 3}},
    };
    for (const Case& k : cases) {
        PageList pages;
        Page& src = *pages.create(4, 4, false);
        Page& dst = *pages.create(k.size, k.size, false);
        markPixels(src);
        Rect written = stretchCopy(src, {0, 0, 4, 4}, dst, {0, 0, k.size, k.size});
        EXPECT_EQ(written, (Rect {0, 0, k.size, k.size}));
        // Both axes have the same sizes, so one table serves columns and rows.
        for (int32_t y = 0; y < k.size; ++y)
            for (int32_t x = 0; x < k.size; ++x)
                EXPECT_EQ(from(dst, x, y), std::make_pair(k.picks[x], k.picks[y])) << k.size << " at " << x << "," << y;
    }
}

TEST(StretchTest, ClippingKeepsTheScaleOfTheRectanglesAsGiven)
{
    PageList pages;
    Page& src = *pages.create(4, 4, false);
    Page& dst = *pages.create(16, 16, false);
    markPixels(src);
    // Two source columns hang off the left: the doubled destination moves
    // right by four and keeps the doubling.
    Rect written = stretchCopy(src, {-2, 0, 4, 4}, dst, {0, 0, 8, 8});
    // The scale is 8 / 4 = 2 from the rectangles as given, so two lost source columns cost 2 * 2 =
    // 4 destination columns. Working out the scale after clipping would stretch the remaining two
    // columns over all eight.
    EXPECT_EQ(written, (Rect {4, 0, 4, 8}));
    EXPECT_EQ(from(dst, 3, 0), std::make_pair(-1, -1));
    EXPECT_EQ(from(dst, 4, 0), std::make_pair(0, 0));
    // Destination column 6 is the fourth column of the source rectangle, which begins at -2, so it
    // shows column 1.
    EXPECT_EQ(from(dst, 6, 2), std::make_pair(1, 1));
    // The destination hangs off the top: the source starts lower.
    Page& dst2 = *pages.create(16, 16, false);
    written = stretchCopy(src, {0, 0, 4, 4}, dst2, {0, -4, 8, 8});
    EXPECT_EQ(written, (Rect {0, 0, 8, 4}));
    EXPECT_EQ(from(dst2, 0, 0), std::make_pair(0, 2));
    // Row 3 lies seven rows below the rectangle's top at -4, and 7 / 2 rounds down to source row
    // 3.
    EXPECT_EQ(from(dst2, 7, 3), std::make_pair(3, 3));
    // Nothing left on either side, or sizes of zero, write nothing.
    EXPECT_EQ(stretchCopy(src, {4, 0, 4, 4}, dst, {0, 0, 8, 8}).w, 0);
    // The page's columns run from 0 to 15, so a rectangle starting at 16 has no pixel on it.
    EXPECT_EQ(stretchCopy(src, {0, 0, 4, 4}, dst, {16, 0, 8, 8}).w, 0);
    EXPECT_EQ(stretchCopy(src, {0, 0, 0, 4}, dst, {0, 0, 8, 8}).w, 0);
    // A negative size counts as empty here and does not flip the picture; mirroring belongs to the
    // rotating copy, through a negative zoom.
    EXPECT_EQ(stretchCopy(src, {0, 0, 4, 4}, dst, {0, 0, 8, -8}).w, 0);
}

TEST(StretchTest, FormatsAndAlphaPages)
{
    PageList pages;
    Page& indexed = *pages.create(2, 1, true);
    indexed.bits[0] = 7;
    indexed.bits[1] = 9;
    (*indexed.palette)[7] = {1, 2, 3, 0};
    (*indexed.palette)[9] = {4, 5, 6, 0};
    Page& colour = *pages.create(4, 1, false);
    // An indexed source going to a 24-bit page is looked up in the source's palette, whose entries
    // hold blue, green and red in the page's byte order.
    stretchCopy(indexed, {0, 0, 2, 1}, colour, {0, 0, 4, 1});
    const uint8_t expected[] = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6};
    EXPECT_EQ(std::memcmp(colour.bits, expected, 12), 0);
    Page& indexed2 = *pages.create(4, 1, true);
    // Between two indexed pages the index bytes themselves are copied, without going through the
    // colours.
    stretchCopy(indexed, {0, 0, 2, 1}, indexed2, {0, 0, 4, 1});
    EXPECT_EQ(indexed2.bits[1], 7);
    EXPECT_EQ(indexed2.bits[2], 9);
    // 24 -> 8 does nothing.
    EXPECT_EQ(stretchCopy(colour, {0, 0, 4, 1}, indexed2, {0, 0, 4, 1}).w, 0);
    // The 7 is left from the previous stretch, which shows that the refused copy wrote nothing.
    EXPECT_EQ(indexed2.bits[0], 7);

    Page& a = withAlpha(pages, 2, 2);
    Page& b = withAlpha(pages, 4, 4);
    // The source alpha is 0 except for one 77 and the destination is 200 throughout, so each value
    // checked below can only have come from the copy. Doubling spreads source pixel (1, 1) over
    // (2, 2) to (3, 3).
    std::memset(a.alphaPage->bits, 0, a.alphaPage->byteCount());
    std::memset(b.alphaPage->bits, 200, b.alphaPage->byteCount());
    a.alphaPage->at(1, 1)[0] = 77;
    stretchCopy(a, {0, 0, 2, 2}, b, {0, 0, 4, 4});
    EXPECT_EQ(b.alphaPage->at(0, 0)[0], 0);
    EXPECT_EQ(b.alphaPage->at(3, 3)[0], 77);
    EXPECT_EQ(b.alphaPage->at(2, 2)[0], 77);
}

TEST(RotateZoomTest, WholeTurnsWithZoomOneCentreThePlainCopy)
{
    PageList pages;
    Page& src = *pages.create(4, 4, false);
    markPixels(src);
    uint64_t first = 0;
    // The angles are no turn, whole turns in both directions and one a hair off zero; all must
    // give the same bytes, so rounding in the sine and cosine may not move a pixel.
    for (double angle : {0.0, 360.0, -720.0, 0.0001}) {
        Page& dst = *pages.create(10, 10, false);
        rotateZoomCopy(src, {0, 0, 4, 4}, dst, {0, 0, 10, 10}, angle, 1.0, 1.0, 1);
        // (10 - 4 + 1) / 2 = 3: the source lands at (3, 3).
        EXPECT_EQ(from(dst, 2, 3), std::make_pair(-1, -1)) << angle;
        EXPECT_EQ(from(dst, 3, 3), std::make_pair(0, 0)) << angle;
        EXPECT_EQ(from(dst, 6, 6), std::make_pair(3, 3)) << angle;
        EXPECT_EQ(from(dst, 7, 6), std::make_pair(-1, -1)) << angle;
        // Zero stands for "no hash yet": the first angle sets the reference for the later ones.
        if (first == 0)
            first = pixelHash(dst);
        EXPECT_EQ(pixelHash(dst), first) << angle;
    }
}

TEST(RotateZoomTest, NegativeZoomMirrorsAndTinyZoomsDrawNothing)
{
    PageList pages;
    Page& src = *pages.create(4, 1, false);
    markPixels(src);
    Page& dst = *pages.create(4, 1, false);
    rotateZoomCopy(src, {0, 0, 4, 1}, dst, {0, 0, 4, 1}, 0.0, -1.0, 1.0, 1);
    // The walk starts at the centre's mirror, one step past the right edge.
    EXPECT_EQ(from(dst, 0, 0), std::make_pair(-1, -1));
    // Each column x shows source column 4 - x, so source column 0 would land at x = 4, just
    // outside the page.
    EXPECT_EQ(from(dst, 1, 0), std::make_pair(3, 0));
    EXPECT_EQ(from(dst, 2, 0), std::make_pair(2, 0));
    EXPECT_EQ(from(dst, 3, 0), std::make_pair(1, 0));

    Page& untouched = *pages.create(4, 4, false);
    const uint64_t blank = pixelHash(untouched);
    // Zooms up to 0.002 in size draw nothing whatever their sign.
    // ExtremeRectanglesAndZoomsStayInsideThePages uses 0.0021 to get just past this limit.
    for (double zoom : {0.001, -0.002, 0.0})
        rotateZoomCopy(src, {0, 0, 4, 1}, untouched, {0, 0, 4, 4}, 30.0, zoom, 1.0, 1);
    rotateZoomCopy(src, {0, 0, 4, 1}, untouched, {0, 0, 4, 4}, 30.0, 1.0, 0.001, 1);
    // NaN fails every ordered comparison, and converting it to an integer is undefined in C++, so
    // the copy must give up before it derives any steps from the angle.
    rotateZoomCopy(src, {0, 0, 4, 1}, untouched, {0, 0, 4, 4}, std::nan(""), 1.0, 1.0, 1);
    EXPECT_EQ(pixelHash(untouched), blank);
}

TEST(RotateZoomTest, RotationStaysInsideAndWritesTheAlphaPage)
{
    PageList pages;
    Page& src = withAlpha(pages, 32, 32);
    markPixels(src);
    std::memset(src.alphaPage->bits, 9, src.alphaPage->byteCount());
    Page& dst = withAlpha(pages, 64, 64);
    std::memset(dst.alphaPage->bits, 255, dst.alphaPage->byteCount());
    // The source grows to 32 * 1.5 = 48 pixels a side, whose diagonal is about 68. The turned
    // square therefore pokes about two pixels past each edge of the 64-pixel page, and its corners
    // are clipped.
    rotateZoomCopy(src, {0, 0, 32, 32}, dst, {0, 0, 64, 64}, 45.0, 1.5, 1.5, 1);
    int written = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            auto [sx, sy] = from(dst, x, y);
            uint8_t alpha = dst.alphaPage->at(x, y)[0];
            // Colour and alpha are compared pixel by pixel: where no colour arrived the alpha must
            // keep its 255, and where colour arrived it must be the source's 9.
            if (sx < 0) {
                EXPECT_EQ(alpha, 255);
                continue;
            }
            ++written;
            EXPECT_LT(sx, 32);
            EXPECT_LT(sy, 32);
            EXPECT_EQ(alpha, 9);
        }
    // A 48-pixel square turned by 45 degrees covers about 2304 pixels.
    EXPECT_GT(written, 2000);
    EXPECT_LT(written, 2600);
    // The centre of the destination shows the centre of the source.
    auto centre = from(dst, 32, 32);
    EXPECT_NEAR(centre.first, 16, 1);
    EXPECT_NEAR(centre.second, 16, 1);
}

TEST(BilinearTest, ZoomOneCopiesAllButTheLastColumnAndRow)
{
    PageList pages;
    Page& src = *pages.create(4, 4, false);
    markPixels(src);
    Page& dst = *pages.create(4, 4, false);
    // Each bilinear sample blends a pixel with its right and lower neighbours. Column 3 and row 3
    // have no such neighbour inside the source, so they are left out even at zoom one.
    EXPECT_TRUE(bilinearScale(src, {0, 0, 4, 4}, dst, {0, 0, 4, 4}, 1.0, 1.0, 1));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(from(dst, x, y), (x < 3 && y < 3 ? std::make_pair(x, y) : std::make_pair(-1, -1)));
}

TEST(BilinearTest, InterpolatesBetweenNeighbours)
{
    PageList pages;
    Page& src = *pages.create(3, 3, true);
    // The rows are all alike, so blending between rows changes nothing and the expected values
    // depend on x alone.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            src.at(x, y)[0] = static_cast<uint8_t>(x * 100);
    Page& dst = *pages.create(6, 6, true);
    std::memset(dst.bits, 1, dst.byteCount());
    EXPECT_TRUE(bilinearScale(src, {0, 0, 3, 3}, dst, {0, 0, 6, 6}, 2.0, 2.0, 1));
    // F = 8192 about the centres: the first two columns and rows would
    // sample left of the source and are dropped; the rest sample at
    // 0.25, 0.75, 1.25 and 1.75.
    const int expected[] = {1, 1, 25, 75, 125, 175};
    // Column x samples the source at x / 2 - 0.75, and the value there is 100 times the position:
    // x = 2 gives 0.25 and 25, x = 5 gives 1.75 and 175. Columns 0 and 1 fall at -0.75 and -0.25
    // and keep the fill value 1.
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(dst.at(x, 2)[0], expected[x]) << x;
        EXPECT_EQ(dst.at(x, 1)[0], 1) << x;
    }
    // An 8-bit source onto a 24-bit page is not supported.
    Page& colour = *pages.create(6, 6, false);
    const uint64_t blank = pixelHash(colour);
    EXPECT_FALSE(bilinearScale(src, {0, 0, 3, 3}, colour, {0, 0, 6, 6}, 2.0, 2.0, 1));
    EXPECT_EQ(pixelHash(colour), blank);
    // The rotating copy refuses this pair of formats too, although stretchCopy accepts it and
    // converts through the palette.
    EXPECT_EQ(
        rotateZoomCopy(src, {0, 0, 3, 3}, colour, {0, 0, 6, 6}, 0.0, 2.0, 2.0, 1), RotateResult::UnsupportedFormat);
}

TEST(BilinearTest, WorkerThreadsGiveTheSameResultAsOneThread)
{
    // A second argument below 100 gives one thread. Otherwise the result is the first argument
    // rounded down to a power of two: 3 gives 2, and 7 gives 4.
    EXPECT_EQ(scalerThreads(16, 99), 1);
    EXPECT_EQ(scalerThreads(1, 1000), 1);
    EXPECT_EQ(scalerThreads(2, 100), 2);
    EXPECT_EQ(scalerThreads(3, 100), 2);
    EXPECT_EQ(scalerThreads(7, 100), 4);
    EXPECT_EQ(scalerThreads(8, 100), 8);
    PageList pages;
    Page& src = *pages.create(160, 90, false);
    randomPixels(src, 5);
    struct Case {
        Rect d;
        double zoomX, zoomY;
    } cases[] = {
        {{0, 0, 321, 203}, 2.0, 2.25},
        {{-13, 7, 300, 170}, 1.9, 1.7},
        {{5, 0, 80, 140}, 0.5, 1.6},
    };
    for (const Case& k : cases) {
        Page& one = *pages.create(330, 210, false);
        Page& eight = *pages.create(330, 210, false);
        bilinearScale(src, {0, 0, 160, 90}, one, k.d, k.zoomX, k.zoomY, 1);
        bilinearScale(src, {0, 0, 160, 90}, eight, k.d, k.zoomX, k.zoomY, 8);
        EXPECT_EQ(pixelHash(one), pixelHash(eight)) << k.zoomX;
        // Two untouched pages would also hash alike, so the result is compared with a fresh page
        // to prove that something was drawn.
        EXPECT_NE(pixelHash(one), pixelHash(*pages.create(330, 210, false)));
    }
}

namespace {

// These are the ids by which the tests reach the script calls. A missing page is reported as
// grp_modcopy for kModCopy and as grp_modify_copy for kModifyCopy.
constexpr uint32_t kCreate = 0x83D81F59;
constexpr uint32_t kModCopy = 0xDA675785;
constexpr uint32_t kModifyCopy = 0xAC796720;

class ScalingCallTest : public GraphicsFixture {
protected:
    // The base fixture is constructed first, so the runtime and m_graphics exist by the time the
    // calls are registered.
    ScalingCallTest() { registerScalingCalls(rt().syscalls(), rt(), m_graphics); }
};

} // namespace

TEST_F(ScalingCallTest, CallsReportMissingPagesAndMarkTheGivenRectangle)
{
    int32_t src = call(kCreate, {4, 4});
    int32_t dst = call(kCreate, {16, 16});
    markPixels(*page(src));
    // Marks left by the setup are dropped, so the count below belongs to the copy alone.
    m_marks.marks.clear();
    EXPECT_EQ(call(kModCopy, {src, 0, 0, 4, 4, dst, 8, 8, 16, 16}), 0);
    expectNoReport();
    ASSERT_EQ(m_marks.marks.size(), 1u);
    // The destination asks for 16 x 16 at (8, 8) on a 16-pixel page, so the mark covers just the 8
    // x 8 part that lies on it. The scale stays 16 / 4 = 4, which puts source pixel (7 / 4, 7 / 4)
    // = (1, 1) at (15, 15).
    EXPECT_EQ(m_marks.marks[0].rect, (Rect {8, 8, 8, 8}));
    EXPECT_EQ(from(*page(dst), 15, 15), std::make_pair(1, 1));

    EXPECT_EQ(call(kModifyCopy, {src, 0, 0, 4, 4, dst, 0, 0, 8, 8, 0, 1, 1}), 0);
    expectNoReport();
    // The last three arguments are the angle and the two zooms. The 4-pixel source is centred in
    // the 8-pixel rectangle at (8 - 4 + 1) / 2 = 2.
    EXPECT_EQ(from(*page(dst), 2, 2), std::make_pair(0, 0));

    // A failed call returns 0 just as a successful one does, so the report is the sole sign of the
    // missing page. This one says that the source page does not exist, the one below that the
    // destination page does not.
    EXPECT_EQ(call(kModCopy, {999, 0, 0, 4, 4, dst, 0, 0, 8, 8}), 0);
    expectReport("grp_modcopy : 転送元ページが存在しません");
    EXPECT_EQ(call(kModifyCopy, {src, 0, 0, 4, 4, 999, 0, 0, 8, 8, 0, 1, 1}), 0);
    expectReport("grp_modify_copy : 転送先ページが存在しません");
}

TEST(ScalingEdgeTest, ExtremeRectanglesAndZoomsStayInsideThePages)
{
    PageList pages;
    Page& src = withAlpha(pages, 17, 9);
    Page& dst = withAlpha(pages, 23, 31);
    Page& indexed = *pages.create(13, 7, true);
    randomPixels(src, 3);
    // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int,
    // and the minus sign would be applied to a wider type.
    const int32_t big = 2147483647, small = -2147483647 - 1;
    const int32_t values[] = {small, -70000, -5, -1, 0, 1, 3, 16, 40, 70000, big};
    std::mt19937 random(17);
    auto pick = [&] { return values[random() % std::size(values)]; };
    const double zooms[] = {-3.0, -1.0, -0.0021, 0.0021, 0.3, 1.0, 2.5, 1e6, 1e30};
    for (int k = 0; k < 3000; ++k) {
        // Adding a position and a size from this table can exceed 32 bits, for example 70000 +
        // 2147483647, so the clipping has to cope with such sums. Braced initialisers are
        // evaluated left to right, which keeps the picks in a fixed order.
        Rect s {pick(), pick(), pick(), pick()};
        Rect d {pick(), pick(), pick(), pick()};
        // Every fifth round uses the indexed page, which brings in the format conversion, the
        // refused format pairs and a source without an alpha page.
        const Page& from = (k % 5 == 0) ? indexed : src;
        stretchCopy(from, s, dst, d);
        // The angles are 0, 37.5 and 75 degrees. Every seventh round adds 1e20, which is far
        // outside the integer range and so large that the smaller part is lost in rounding.
        double angle = (k % 3) * 37.5 + (k % 7 == 0 ? 1e20 : 0);
        rotateZoomCopy(
            from, s, dst, d, angle, zooms[random() % std::size(zooms)], zooms[random() % std::size(zooms)], 1);
        bilinearScale(src, s, dst, d, zooms[random() % std::size(zooms)], zooms[random() % std::size(zooms)], 1);
    }
    // No pixels are compared: the test passes by reaching this point, and a stray access shows up
    // as a crash or in a memory checker.
    SUCCEED();
}

TEST(BilinearTest, RowKernelsGiveThePlainFormulasBytes)
{
    // Every form this processor runs against the plain one, over zooms
    // that enlarge and shrink, clipped and odd rectangles, and a source
    // rectangle that reaches the page's right edge (where the fast loads
    // must stop short of the row's end).
    PageList pages;
    Page& src = *pages.create(203, 117, false);
    randomPixels(src, 11);
    struct Case {
        Rect s, d;
        double zoomX, zoomY;
    } const cases[] = {
        {{0, 0, 203, 117}, {0, 0, 305, 176}, 1.5, 1.5},
        {{0, 0, 203, 117}, {0, 0, 127, 73}, 0.625, 0.625},
        {{7, 3, 196, 100}, {-9, 4, 400, 240}, 2.0, 2.4},
        {{0, 0, 203, 117}, {3, 0, 70, 40}, 0.34, 0.34},
        {{0, 0, 203, 117}, {0, 0, 200, 110}, 0.26, 0.9},
        {{50, 20, 153, 97}, {0, 0, 410, 230}, 3.7, 1.0},
        {{0, 0, 203, 117}, {0, 0, 203, 117}, 1.0, 1.3},
        {{0, 0, 203, 117}, {0, 0, 411, 300}, 1.999, 2.01},
    };
    const BilinearKernels* plain = bilinearKernelsFor(KernelLevel::Scalar);
    int compared = 0;
    for (KernelLevel level : {KernelLevel::Sse2, KernelLevel::Avx2}) {
        const BilinearKernels* fast = bilinearKernelsFor(level);
        // A null result means that this level cannot be run here, so it is passed over and not
        // counted.
        if (!fast)
            continue;
        for (const Case& k : cases) {
            Page& a = *pages.create(420, 310, false);
            Page& b = *pages.create(420, 310, false);
            const Rect all {0, 0, 420, 310};
            bilinearScaleWithin(src, k.s, a, k.d, k.zoomX, k.zoomY, all, 1, plain);
            bilinearScaleWithin(src, k.s, b, k.d, k.zoomX, k.zoomY, all, 1, fast);
            // The hash covers the whole page, which is larger than any of the destination
            // rectangles, so a fast form that writes beyond its row is caught as well.
            EXPECT_EQ(pixelHash(a), pixelHash(b)) << "zoom " << k.zoomX << " level " << int(level);
            ++compared;
        }
    }
    // Without this, a processor with no fast form would report a pass although nothing had been
    // compared.
    if (compared == 0)
        GTEST_SKIP() << "this processor runs only the plain form";
}
