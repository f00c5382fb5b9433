// Measuring and rendering into the line mask, the reduction and bold
// filters, and the decoration passes.
#include "text/decoration.h"
#include "text/text_renderer.h"
#include "text_support.h"

#include <gtest/gtest.h>

namespace quoril::text {
namespace {

using testing::RendererFixture;
using testing::sj;

// Renders short strings into the renderer's line mask, where 255 is paper and lower values are
// ink, and checks advances, pixels and cached glyphs. The later tests call reduceBlock,
// thickenMask and planDecoration directly with small inputs worked out by hand. The renderer draws
// into the same mask again on the next renderMask call, so a test that compares two renderings has
// to copy the first one out. inkColumns counts the columns with at least one pixel darker than
// 128.
int inkColumns(const LineMask& m)
{
    int n = 0;
    for (int x = 0; x < m.width(); ++x) {
        for (int y = 0; y < m.height(); ++y) {
            if (m.at(x, y) < 128) {
                ++n;
                break;
            }
        }
    }
    return n;
}

TEST(TextRenderer, SingleByteCharactersAdvanceOnePixelLessAtFactorFour)
{
    RendererFixture f;
    const int extent = f.renderer.layoutAdvance(f.state, "a", 4);
    EXPECT_EQ(f.renderer.measureChar(f.state, "a", 4), extent - 1);
    EXPECT_EQ(f.renderer.measureChar(f.state, sj("あ"), 4), 20);
    EXPECT_EQ(f.renderer.measureChar(f.state, "a", 1), 10);
    std::vector<int> adv;
    // The one-pixel reduction carries into the sum: with a layout advance of 10 for the half-width
    // letter, this is 20 + 10 - 1 = 29.
    EXPECT_EQ(f.renderer.measure(f.state, sj("あa"), 4, &adv), 20 + extent - 1);
    EXPECT_EQ(adv.size(), 2u);
}

TEST(TextRenderer, RendersInkInsideTheAdvanceOfEachGlyph)
{
    RendererFixture f;
    const int total = f.renderer.renderMask(f.state, sj("あ漢"), {}, 640);
    EXPECT_EQ(total, 40);
    const LineMask& m = f.renderer.mask();
    EXPECT_EQ(m.width(), 640);
    EXPECT_EQ(m.height(), 20);
    // One glyph can cover at most its 20 columns, so more than 20 shows that both characters left
    // ink.
    EXPECT_GT(inkColumns(m), 20);
    for (int x = 40; x < 640; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(m.at(x, y), 255);
    // Four-times oversampling gives grey edges; factor 1 only ink or paper.
    bool grey = false;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            grey |= m.at(x, y) > 10 && m.at(x, y) < 245;
    EXPECT_TRUE(grey);
    // m is a reference to the renderer's mask, so the loop below reads this second rendering
    // through it.
    f.renderer.renderMask(f.state, sj("あ漢"), {1, false, false}, 640);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_TRUE(m.at(x, y) == 0 || m.at(x, y) == 255);
}

TEST(TextRenderer, CachedGlyphsDrawTheSameAsFreshOnes)
{
    RendererFixture f;
    f.cache.reset(f.state.face, 40, 80);
    f.state.cacheUsable = 1;
    const std::string text = sj("漢字とかな。");
    f.renderer.renderMask(f.state, text, {}, 200);
    // Copied because the next renderMask overwrites the mask. The copy takes 200 * 20 bytes from
    // row 0, which relies on the rows lying back to back, 200 bytes apart.
    std::vector<uint8_t> fresh(f.renderer.mask().row(0), f.renderer.mask().row(0) + 200 * 20);
    // The text has six different characters, so each one is stored before the second rendering.
    EXPECT_EQ(f.cache.glyphCount(), 6);
    f.renderer.renderMask(f.state, text, {}, 200);
    std::vector<uint8_t> cached(f.renderer.mask().row(0), f.renderer.mask().row(0) + 200 * 20);
    EXPECT_EQ(fresh, cached);
}

TEST(TextRenderer, AShortLineAfterALongOneLeavesNoInkBehind)
{
    // A line clears only the columns in use: those of the line before must
    // be paper again, from cached glyphs and fresh ones alike.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        RendererFixture f;
        f.cache.reset(f.state.face, 40, 80);
        f.state.cacheUsable = cached;
        f.renderer.renderMask(f.state, sj("漢字かな交じりの長い行です"), {}, 640);
        // The line before has 13 full-width characters and reached column 260; this one needs only
        // 20, so columns 20 to 259 are where old ink would show.
        EXPECT_EQ(f.renderer.renderMask(f.state, sj("短"), {}, 640), 20);
        const LineMask& m = f.renderer.mask();
        for (int y = 0; y < m.height(); ++y)
            for (int x = 20; x < m.width(); ++x)
                ASSERT_EQ(m.at(x, y), 255) << x << "," << y;
    }
}

TEST(TextRenderer, TextLongerThanTheMaskIsCutAtItsEdge)
{
    RendererFixture f;
    f.cache.reset(f.state.face, 40, 80);
    f.state.cacheUsable = 1;
    const int total = f.renderer.renderMask(f.state, sj("あいうえお"), {}, 50);
    // The return value is the full advance of five characters, not the part that fitted into 50
    // columns.
    EXPECT_EQ(total, 100);
    EXPECT_EQ(f.renderer.mask().width(), 50);
    // The glyph cut by the edge is not stored.
    EXPECT_EQ(f.cache.glyphCount(), 2);
}

TEST(TextRenderer, MinchoThickeningDarkensTheGlyph)
{
    RendererFixture f;
    f.state.setFace(sj("ＭＳ 明朝"));
    // Checked first because the comparison below only means something if setFace has recognised
    // the face as mincho.
    ASSERT_EQ(f.state.mincho, 1);
    // Sums the distance from paper over the glyph's 20 by 20 cell, so a larger result means a
    // darker glyph. Each call renders and sums before it returns, so the order of the two calls
    // below does not matter.
    auto inkSum = [&](bool smart) {
        f.renderer.renderMask(f.state, sj("永"), {4, smart, false}, 20);
        long sum = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                sum += 255 - f.renderer.mask().at(x, y);
        return sum;
    };
    EXPECT_GT(inkSum(false), inkSum(true));
}

TEST(TextRenderer, WidthOverrideSetsTheTotal)
{
    RendererFixture f;
    // The override replaces the character's natural 20 pixels, and the total comes back one larger
    // than the width passed in.
    EXPECT_EQ(f.renderer.renderMask(f.state, sj("あ"), {}, 100, 57), 58);
    EXPECT_EQ(f.renderer.renderMask(f.state, "", {}, 100), 0);
}

TEST(TextRenderer, ReductionWeighsTheCentreTwice)
{
    uint8_t block[4][4] = {{255, 255, 255, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
    const uint8_t* rows[4] = {block[0], block[1], block[2], block[3]};
    // The 12 border pixels count once and the four centre ones twice, giving a divisor of 12 + 4 *
    // 2 = 20. With ink only in the centre that is 3060 / 20 = 153, where a plain average would
    // give 191.
    EXPECT_EQ(reduceBlock(rows, 0), 12 * 255 / 20);
    uint8_t paper[4] = {255, 255, 255, 255};
    const uint8_t* blank[4] = {paper, paper, paper, paper};
    // The weights must add up to the divisor, or blank paper would come out slightly grey.
    EXPECT_EQ(reduceBlock(blank, 0), 255);
}

TEST(TextRenderer, BoldFilterTakesTheLeastOfFourNeighbours)
{
    LineMask m;
    m.prepare(3, 3);
    m.row(1)[1] = 0;
    thickenMask(m, 3);
    // (0,0), (1,0), (0,1) and (1,1) see the ink; the last row and column stay.
    const uint8_t want[3][3] = {{0, 0, 255}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(m.at(x, y), want[y][x]) << x << "," << y;
}

TEST(Decoration, PassesByMode)
{
    // The top byte of word selects the mode and the low 24 bits hold the colour; -1 stands for no
    // decoration. first is the pass expected at the front of the list.
    struct Case {
        int32_t word;
        int height;
        size_t passes;
        MaskPass first;
        int extraW, extraH;
    };
    const Case cases[] = {
        {-1, 20, 0, {}, 0, 0},
        {0x000000FF, 8, 1, {1, 1, 0xFF}, 2, 1},      // height 8: s and w clamp to 1
        {0x00000000, 36, 1, {4, 2, 0}, 5, 2},
        {0x01000000, 20, 8, {1, 1, 0}, 3, 1},         // black outline
        {0x02123456, 20, 10, {1, 1, 0x123456}, 5, 2},
        {0x03FF0000, 20, 10, {2, 2, 0xFF8080}, 5, 2}, // tinted shadow, then the outline
        {0x04000000, 20, 10, {2, 2, 0x505050}, 5, 2},
        {0x05000000, 20, 10, {3, 2, 0x505050}, 5, 2},
        {0x07000010, 20, 10, {2, 2, 0x10}, 5, 2},
        {0x08000000, 20, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        DecorationPlan p = planDecoration(c.word, c.height, true, true);
        // An ASSERT, so that a wrong count ends the test before passes[0] is read from a list that
        // may be empty.
        ASSERT_EQ(p.passes.size(), c.passes) << std::hex << c.word;
        if (c.passes) {
            EXPECT_EQ(p.passes[0].dx, c.first.dx) << std::hex << c.word;
            EXPECT_EQ(p.passes[0].dy, c.first.dy) << std::hex << c.word;
            EXPECT_EQ(p.passes[0].colour, c.first.colour) << std::hex << c.word;
        }
        EXPECT_EQ(p.extraWidth, c.extraW) << std::hex << c.word;
        EXPECT_EQ(p.extraHeight, c.extraH) << std::hex << c.word;
    }
    // The first pass of this mode has the colour lightened about halfway to white, 0xFF8080; the
    // last pass carries the colour unchanged.
    EXPECT_EQ(planDecoration(0x03FF0000, 20, true, true).passes.back().colour, 0xFF0000);
    // Mode 4 has ten passes with both flags set, and clearing the first flag leaves eight. Below,
    // clearing the second flag in mode 6 leaves two.
    EXPECT_EQ(planDecoration(0x04000000, 20, false, true).passes.size(), 8u);
    EXPECT_EQ(planDecoration(0x06000000, 20, true, false).passes.size(), 2u);
}

} // namespace
} // namespace quoril::text
