// The frame composition: cell sizes and marks, spreading through chains of
// sprites, redrawing only marked cells, the draw modes by pixel hash, the
// rotated picture, suspension, sprite_paste and invalidate_rect.
#include "sprite_fixture.h"

#include <algorithm>
#include <random>

using namespace quoril;
using namespace quoril::graphics;
using quoril::testing::hashIs;
using quoril::testing::SpriteFixture;
namespace sys = quoril::runtime::sys;

namespace {

using Cells = std::set<std::pair<int32_t, int32_t>>;

class CompositionTest : public SpriteFixture {
protected:
    // Composes what is marked so far and forgets the repaints.
    void settle()
    {
        // The frame must come first: it uses up the marks and adds its own repaints, which the
        // next line then drops. A test that skips this step would count the repaints of its own
        // setup.
        frame();
        m_repaints.cells.clear();
    }
};

} // namespace

TEST_F(CompositionTest, CellsAreSixteenByNineOfTheClientArea)
{
    // 640 / 16 is 40 exactly; 480 / 9 is 53.3 and is rounded up to 54, so that nine rows still
    // cover the whole height.
    EXPECT_EQ(comp().cellSize().width, 40);
    EXPECT_EQ(comp().cellSize().height, 54);
    const ChangeGrid* front = comp().gridOf(m_front->handle);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->columns, 16);
    EXPECT_EQ(front->rows, 9);
    int32_t wide = call(sys::page_create, {1280, 480});
    int32_t p = colourPage(10, 10, 0);
    call(sys::sprite_create, {p, 0, 0, 10, 10, wide});
    // The cell size stays that of the client area, so a page twice as wide gets 1280 / 40 = 32
    // columns, not wider cells.
    EXPECT_EQ(comp().gridOf(wide)->columns, 32);
    EXPECT_EQ(comp().gridOf(wide)->rows, 9);
    EXPECT_EQ(CellSize::forClient(800, 600).width, 50);
    // 600 / 9 is 66.7, rounded up to 67.
    EXPECT_EQ(CellSize::forClient(800, 600).height, 67);
}

TEST_F(CompositionTest, MarksCoverExactlyTheCellsTheyTouch)
{
    struct Case {
        Rect rect;
        Cells cells;
    };
    // The right and bottom edges are exclusive. A rectangle from x 39, two wide, touches columns 0
    // and 1, while one that fills 40..79 by 54..107 stays in cell (1, 1). Parts outside the page
    // are cut off, and an empty or unplaced rectangle marks nothing.
    const Case cases[] = {
        {{0, 0, 1, 1}, {{0, 0}}},
        {{39, 0, 2, 1}, {{0, 0}, {1, 0}}},
        {{40, 54, 40, 54}, {{1, 1}}},
        {{-30, -30, 40, 40}, {{0, 0}}},
        {{630, 470, 100, 100}, {{15, 8}}},
        {{0, 0, 0, 10}, {}},
        {{kUnplaced, kUnplaced, 10, 10}, {}},
    };
    settle();
    for (const Case& c : cases) {
        comp().markChanged(*m_front, c.rect);
        EXPECT_EQ(markedCells(m_front->handle), c.cells) << c.rect.x << "," << c.rect.y;
        // Uses up this case's marks, or they would be counted with the next case's.
        settle();
    }
    comp().markChanged(*m_front, {0, 0, 9999, 9999});
    EXPECT_EQ(markedCells(m_front->handle).size(), 16u * 9u);
    frame();
    EXPECT_EQ(m_repaints.cells.size(), 16u * 9u);
    // The last row starts at 8 * 54 = 432 and only 48 lines remain, so its repaint is cut to the
    // page instead of being 54 high.
    EXPECT_EQ(m_repaints.cells.back(), (Rect {600, 432, 40, 48}));
}

TEST_F(CompositionTest, OnlyMarkedCellsAreRedrawnAndRepainted)
{
    int32_t bg = colourPage(640, 480, 0x404040);
    placed(bg, 0, 0);
    int32_t dot = colourPage(10, 10, 0x0000FF);
    int32_t s = placed(dot, 45, 60);
    settle();
    EXPECT_EQ(frontAt(45, 60), 0x0000FFu);
    // A pixel put behind the composition's back stays until its cell is
    // marked.
    m_front->at(300, 300)[0] = 0x99;
    // The dot leaves cell (1, 1) and enters cell (2, 1). Both must be marked: the old one to bring
    // the background back, the new one to show the dot.
    call(sys::sprite_move, {s, 85, 60});
    frame();
    // The pixel lies in cell (7, 5), which the move doesn't touch. A composition that redrew the
    // whole page would have overwritten it.
    EXPECT_EQ(m_front->at(300, 300)[0], 0x99);
    EXPECT_EQ(frontAt(45, 60), 0x404040u);
    EXPECT_EQ(frontAt(85, 60), 0x0000FFu);
    std::vector<Rect> expected {{40, 54, 40, 54}, {80, 54, 40, 54}};
    EXPECT_EQ(m_repaints.cells, expected);
    m_repaints.cells.clear();
    // Time alone marks nothing when no sprite is moving.
    frame(16);
    EXPECT_TRUE(m_repaints.cells.empty());
}

TEST_F(CompositionTest, AChainOfSpritesCarriesAChangeToTheFrontPageInTheSameFrame)
{
    int32_t picture = colourPage(20, 20, 0x00FF00);
    int32_t offscreen = call(sys::page_create, {100, 100});
    // Two steps lead to the screen: pixel (5, 5) of the picture is (15, 15) of the off-screen page
    // and (215, 115) of the front page.
    call(sys::sprite_move, {call(sys::sprite_create, {picture, 0, 0, 20, 20, offscreen}), 10, 10});
    placed(offscreen, 200, 100);
    settle();
    EXPECT_EQ(frontAt(215, 115), 0x00FF00u);
    call(sys::grp_boxfill, {picture, 0, 0, 20, 20, 0xFF0000});
    // The mark is already on the front page before any frame runs. The picture covers 210..229 by
    // 110..129 there, which is column 5 (from 200) and row 2 (from 108).
    EXPECT_EQ(markedCells(m_front->handle), (Cells {{5, 2}}));
    frame();
    EXPECT_EQ(frontAt(215, 115), 0xFF0000u);
    // Pages showing each other through many sprites: the mark goes round
    // once and stops.
    for (int i = 0; i < 12; ++i) {
        // Each pass adds one sprite in each direction, so the two pages form a loop with twelve
        // ways round. Following each path separately would multiply the work at every turn.
        call(sys::sprite_move, {call(sys::sprite_create, {offscreen, 0, 0, 10, 10, picture}), i, 0});
        call(sys::sprite_move, {call(sys::sprite_create, {picture, 0, 0, 10, 10, offscreen}), 0, i});
    }
    settle();
    call(sys::grp_boxfill, {picture, 0, 0, 1, 1, 0});
    // The new copies sit at y 0 to 11 of the off-screen page, thus at 100 to 111 of the front
    // page. Row 1 ends at 107, so the single changed pixel now reaches rows 1 and 2.
    EXPECT_EQ(markedCells(m_front->handle), (Cells {{5, 1}, {5, 2}}));
    frame();
}

TEST_F(CompositionTest, DrawModesComposeAsTheirKernels)
{
    int32_t bg = colourPage(640, 480, 0x808080);
    placed(bg, 0, 0);
    // An alpha picture: a left half opaque, a right half half see-through.
    int32_t alpha = call(sys::page_create_withalfa, {80, 54});
    call(sys::grp_boxfill, {alpha, 0, 0, 80, 54, 0x0000FF});
    Page* a = page(alpha);
    // These bytes are written directly, without a drawing call, so it is done before the page is
    // placed and first composed.
    for (int y = 0; y < 54; ++y)
        for (int x = 40; x < 80; ++x)
            a->alphaPage->at(x, y)[0] = 128;
    placed(alpha, 0, 0);
    // The strips stand side by side from x 80 on, each one cell in size, so every mode meets only
    // the grey background and not its neighbour.
    int32_t add = colourPage(40, 54, 0x202020);
    call(sys::page_drawmode, {add, 1});
    placed(add, 80, 0);
    int32_t mul = colourPage(40, 54, 0x808080);
    call(sys::page_drawmode, {mul, 3});
    placed(mul, 120, 0);
    int32_t light = colourPage(40, 54, 0x00FFFF);
    call(sys::page_drawmode, {light, 4});
    placed(light, 160, 0);
    int32_t plain = colourPage(40, 54, 0xFFFFFF);
    int32_t half = placed(plain, 200, 0);
    call(sys::sprite_alfa_set, {half, 128});
    frame();
    EXPECT_EQ(frontAt(0, 0), 0x0000FFu);
    // Adding: 0x80 + 0x20 = 0xA0 in each channel.
    EXPECT_EQ(frontAt(100, 10), 0xA0A0A0u);
    // The sprite's blue is 0 and leaves the background's 0x80; its full green and red end at 0xFF.
    EXPECT_EQ(frontAt(170, 10), 0x80FFFFu);
    // The hash also covers what has no pixel check above: the see-through half, the strip in mode
    // 3 and the translucent sprite.
    EXPECT_TRUE(hashIs(*m_front, 0x221290B975821CC6ull, "draw-modes"));
}

TEST_F(CompositionTest, TranslucentSpritesCarryTheirTransparencyIntoATargetAlphaPage)
{
    int32_t target = call(sys::page_create_withalfa, {40, 40});
    int32_t p = colourPage(10, 10, 0xFFFFFF);
    int32_t s = call(sys::sprite_create, {p, 0, 0, 10, 10, target});
    call(sys::sprite_move, {s, 0, 0});
    Page* t = page(target);
    // Starts from a value that is neither 0 nor 255, so that a kept, a cleared and a scaled alpha
    // can be told apart.
    std::fill(t->alphaPage->bits, t->alphaPage->bits + t->alphaPage->byteCount(), 200);
    frame();
    // An opaque sprite brings the target's alpha to 0 under its own pixels. Pixel (20, 20) is in
    // the same redrawn cell but outside the sprite, and keeps its 200.
    EXPECT_EQ(t->alphaPage->at(5, 5)[0], 0);
    EXPECT_EQ(t->alphaPage->at(20, 20)[0], 200);
    call(sys::sprite_move, {s, 20, 20});
    call(sys::sprite_alfa_set, {s, 128});
    frame();
    // The old alpha is scaled by the sprite's transparency: 128 * 200 / 256 = 100.
    EXPECT_EQ(t->alphaPage->at(25, 25)[0], (128 * 200) >> 8);
}

TEST_F(CompositionTest, ASpriteAtFullTransparencyIsNeitherComposedNorPasted)
{
    int32_t p = colourPage(10, 10, 0x0000FF);
    int32_t s = placed(p, 0, 0);
    call(sys::sprite_alfa_set, {s, 255});
    frame();
    EXPECT_EQ(frontAt(0, 0), 0u);
    int32_t dst = call(sys::page_create, {20, 20});
    call(sys::sprite_paste, {s, dst, 5, 5});
    EXPECT_EQ(pixelColour(*page(dst), 5, 5), 0u);
    call(sys::sprite_alfa_set, {s, 0});
    call(sys::sprite_paste, {s, dst, 5, 5});
    EXPECT_EQ(pixelColour(*page(dst), 5, 5), 0x0000FFu);
    // One pixel left of the pasted corner, so a paste that ignored the given point would show
    // here.
    EXPECT_EQ(pixelColour(*page(dst), 4, 5), 0u);
    call(sys::sprite_paste, {s, dst});
    EXPECT_EQ(pixelColour(*page(dst), 0, 0), 0x0000FFu);

    // A transformed sprite is pasted from its rotated picture, centred on
    // the given point, even before any frame built it.
    int32_t bar = call(sys::page_create_withalfa, {20, 4});
    call(sys::grp_boxfill, {bar, 0, 0, 20, 4, 0x00FF00});
    int32_t t = call(sys::sprite_create_transformed, {bar});
    call(sys::sprite_move, {t, 320, 240});
    call(sys::sprite_rotate, {t, 90.0f});
    int32_t big = call(sys::page_create, {100, 100});
    call(sys::sprite_paste, {t, big, 50, 50});
    // Turned by 90 degrees, the 20 by 4 bar is 4 wide and 20 high, so around (50, 50) it spans
    // about y 40 to 60. Pixel (41, 50) would be green only if the bar had been pasted unturned.
    EXPECT_EQ(pixelColour(*page(big), 50, 41), 0x00FF00u);
    EXPECT_EQ(pixelColour(*page(big), 50, 58), 0x00FF00u);
    EXPECT_EQ(pixelColour(*page(big), 41, 50), 0u);
}

TEST_F(CompositionTest, WhileSuspendedNothingOnScreenChangesAndMarksAreDropped)
{
    int32_t p = colourPage(10, 10, 0x0000FF);
    int32_t s = placed(p, 0, 0);
    settle();
    call(sys::suspend_composition);
    EXPECT_TRUE(comp().suspended());
    call(sys::sprite_move, {s, 300, 300, 100});
    // The 200 ms run past the end of the 100 ms move, so the sprite stands at its goal although
    // nothing was drawn.
    frame(200);
    EXPECT_EQ(spriteRecord(s).x, 300) << "sprites still advance";
    EXPECT_EQ(frontAt(0, 0), 0x0000FFu);
    EXPECT_TRUE(m_repaints.cells.empty());
    call(sys::resume_composition);
    frame();
    // The marks made by the move were dropped, not kept for later, so resuming alone doesn't bring
    // the screen up to date; the script has to invalidate what it wants redrawn.
    EXPECT_EQ(frontAt(300, 300), 0u);
    EXPECT_TRUE(m_repaints.cells.empty());
    call(sys::invalidate_rect, {m_front->handle, 290, 290, 20, 20});
    frame();
    EXPECT_EQ(frontAt(300, 300), 0x0000FFu);
    EXPECT_EQ(frontAt(0, 0), 0x0000FFu) << "the unmarked cell keeps the old picture";
    // The rectangle 290..309 lies wholly in column 7 (280..319) and row 5 (270..323), hence one
    // repaint.
    EXPECT_EQ(m_repaints.cells.size(), 1u);
    // Nested: two suspensions need two resumes; a stray resume suspends nothing.
    call(sys::suspend_composition);
    call(sys::suspend_composition);
    call(sys::resume_composition);
    EXPECT_TRUE(comp().suspended());
    call(sys::resume_composition);
    call(sys::resume_composition);
    EXPECT_FALSE(comp().suspended());
}

TEST_F(CompositionTest, TransformedSpritesDrawARotatedPictureSnappedToHundreds)
{
    // An opaque black ground under the whole page; redrawing a cell over it wipes out what a
    // sprite left there.
    placed(colourPage(640, 480, 0), 0, 0);
    int32_t p = call(sys::page_create_withalfa, {100, 60});
    call(sys::grp_boxfill, {p, 0, 0, 100, 60, 0x00FF00});
    int32_t s = call(sys::sprite_create_transformed, {p});
    call(sys::sprite_move, {s, 320, 240});
    frame();
    // Kept as a reference, so the later checks see the record as each frame has updated it.
    Sprite& r = spriteRecord(s);
    // The 100 by 60 picture has a diagonal of about 117, which takes two hundreds. A square of 200
    // centred on (320, 240) starts at (220, 140).
    EXPECT_EQ((Rect {r.rotatedX, r.rotatedY, r.rotatedW, r.rotatedH}), (Rect {220, 140, 200, 200}));
    EXPECT_EQ(frontAt(320, 240), 0x00FF00u);
    // The point is 40 below the centre. The picture reaches 30 down before the turn and 50 after
    // it; to the right it is the other way round, which the next two checks use.
    EXPECT_EQ(frontAt(320, 280), 0u);
    call(sys::sprite_rotate, {s, 90.0f});
    frame();
    EXPECT_EQ(frontAt(320, 280), 0x00FF00u);
    EXPECT_EQ(frontAt(360, 240), 0u);
    // A doubled zoom needs three hundreds; the edge of the client area cuts it.
    call(sys::sprite_xmodify_set, {s, 2.0f});
    call(sys::sprite_move, {s, 10, 10});
    frame();
    // Three hundreds centred on (10, 10) run from -140 to 160; cut at the edge, 160 remain from 0.
    EXPECT_EQ((Rect {r.rotatedX, r.rotatedY, r.rotatedW, r.rotatedH}), (Rect {0, 0, 160, 160}));
    EXPECT_EQ(frontAt(320, 280), 0u) << "the old place was redrawn";
    EXPECT_TRUE(hashIs(*m_front, 0x9B92AF1962D659B6ull, "rotated"));

    // Drawing into its source marks the whole target and rebuilds the picture.
    settle();
    call(sys::grp_boxfill, {p, 0, 0, 100, 60, 0xFF0000});
    // All 144 cells are marked, where a plain sprite would mark only those under the changed part.
    EXPECT_EQ(markedCells(m_front->handle).size(), 16u * 9u);
    // The drawing call only makes the rotated picture stale; the next frame rebuilds it before
    // use.
    EXPECT_FALSE(r.rotatedValid);
    frame();
    EXPECT_TRUE(r.rotatedValid);
    EXPECT_EQ(frontAt(10, 10), 0xFF0000u);
}

TEST_F(CompositionTest, SmoothAnimationCrossFadesTheNextCell)
{
    int32_t p = colourPage(200, 100, 0);
    // The left half of the page is black and the right half white, so the mix at any moment shows
    // how far the fade has gone.
    call(sys::grp_boxfill, {p, 100, 0, 100, 100, 0xFFFFFF});
    int32_t s = call(sys::sprite_create, {p, 0, 0, 100, 100});
    call(sys::sprite_move, {s, 0, 0});
    call(sys::ps_sprite_set_smooth_animation, {s});
    call(sys::sprite_animate_define, {s, 0, 1000, 1, 1000});
    frame();
    EXPECT_EQ(frontAt(50, 50), 0u);
    frame(500);
    // Half way through the 1000 ms, black and white mix to about 128. The limits leave room for
    // rounding but rule out either picture alone. One channel is enough, as the mix is grey.
    uint32_t mid = frontAt(50, 50) & 0xFF;
    EXPECT_GT(mid, 100u);
    EXPECT_LT(mid, 156u);
    frame(500);
    EXPECT_EQ(frontAt(50, 50), 0xFFFFFFu);
}

TEST_F(CompositionTest, GridsGoWhenNoSpriteTargetsTheirPage)
{
    int32_t off = call(sys::page_create, {100, 100});
    int32_t p = colourPage(10, 10, 0);
    int32_t s = call(sys::sprite_create, {p, 0, 0, 10, 10, off});
    // One grid belongs to the front page and one to the off-screen page, which has it because a
    // sprite targets it.
    EXPECT_EQ(comp().gridCount(), 2u);
    settle();
    call(sys::sprite_release, {s});
    // The count is checked after a frame has run with the sprite gone.
    frame();
    EXPECT_EQ(comp().gridCount(), 1u);
    // The front page switch moves the front page's use.
    Page* other = m_graphics.pages().create(640, 480, false);
    comp().frontPageChanged(m_front, other);
    frame();
    EXPECT_EQ(comp().gridCount(), 1u);
    EXPECT_NE(comp().gridOf(other->handle), nullptr);
    // The new front page starts with every cell marked, since nothing of it has been on screen
    // yet. The repaints were cleared by settle() above, so the 144 are all its own.
    EXPECT_EQ(m_repaints.cells.size(), 16u * 9u);
}

TEST_F(CompositionTest, TheListOrderDecidesWhatIsOnTopAndAClipLeavesNothingBehind)
{
    placed(colourPage(640, 480, 0), 0, 0);
    int32_t red = placed(colourPage(40, 40, 0x0000FF), 0, 0);
    int32_t blue = placed(colourPage(40, 40, 0xFF0000), 20, 0);
    frame();
    // The two squares overlap from x 20 to 39. Blue was created later and therefore lies on top.
    EXPECT_EQ(frontAt(30, 10), 0xFF0000u);
    call(sys::sprite_priority_high, {red});
    frame();
    EXPECT_EQ(frontAt(30, 10), 0x0000FFu);
    call(sys::sprite_clip, {red, 0, 0, 10, 10});
    frame();
    EXPECT_EQ(frontAt(5, 5), 0x0000FFu);
    // Pixel (15, 15) was red until the clip, and blue starts only at x 20. It must go back to the
    // ground, so the clip has to mark the area the sprite covered before.
    EXPECT_EQ(frontAt(15, 15), 0u);
    EXPECT_EQ(frontAt(30, 10), 0xFF0000u);
    call(sys::sprite_release, {blue});
    frame();
    EXPECT_EQ(frontAt(30, 10), 0u);
}

TEST_F(CompositionTest, SpritesOnAReleasedTargetDrawNowhere)
{
    int32_t off = call(sys::page_create, {100, 100});
    int32_t p = colourPage(10, 10, 0x00FF00);
    int32_t s = call(sys::sprite_create, {p, 0, 0, 10, 10, off});
    call(sys::sprite_move, {s, 5, 5});
    int32_t shown = placed(off, 0, 0);
    frame();
    // Once nothing shows it, the page can go while a sprite still targets it.
    call(sys::sprite_release, {shown});
    call(sys::page_release, {off});
    expectNoReport();
    // The move is still running when the next frame comes at 50 ms and ends during the one after
    // it, so both a step and the finish happen without a target page.
    call(sys::sprite_move, {s, 20, 20, 100});
    // A change in the sprite's picture is also passed on to its target; here there is none to
    // mark.
    call(sys::grp_boxfill, {p, 0, 0, 10, 10, 0xFF});
    frame(50);
    frame(100);
    EXPECT_EQ(comp().gridOf(off), nullptr);
    // Releasing the sprite last must cope with its target being gone as well.
    call(sys::sprite_release, {s});
    expectNoReport();
}

// After any sequence of script changes, the frames that redraw only the
// marked cells must give what a frame that redraws everything gives: a
// missing mark shows as a difference.
class RedrawTest : public CompositionTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RedrawTest, MarkedCellsAloneGiveTheSamePictureAsAWholeRedraw)
{
    // The standard fixes this generator's output for a given seed, so a failing seed can be run
    // again. The picks inside one braced list are taken from left to right, which keeps their
    // order fixed too.
    std::mt19937 random(GetParam());
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&](int n) { return int32_t(random() % uint32_t(n)); };
    placed(colourPage(640, 480, 0x203040), 0, 0);
    std::vector<int32_t> pages, sprites;
    for (int i = 0; i < 6; ++i) {
        int32_t p = i % 2 ? call(sys::page_create_withalfa, {120, 90}) : colourPage(120, 90, 0);
        call(sys::grp_boxfill, {p, 0, 0, 60, 90, int32_t(random() & 0xFFFFFF)});
        call(sys::grp_boxfill, {p, 60, 0, 60, 90, int32_t(random() & 0xFFFFFF)});
        // Pages 1, 3 and 5 have an alpha page, and get a strip of partial alpha at the left; pages
        // 0, 2 and 4 have none.
        if (i % 2)
            call(sys::grp_boxfill, {call(sys::get_alfapage, {p}), 0, 0, 30, 90, 200});
        pages.push_back(p);
    }
    // Every page is covered by an opaque sprite at the bottom, so a redraw
    // of everything starts from the same ground.
    int32_t offscreen = call(sys::page_create, {200, 200});
    call(sys::sprite_move,
        {call(sys::sprite_create, {colourPage(200, 200, 0x102030), 0, 0, 200, 200, offscreen}), 0, 0});
    placed(offscreen, 400, 250);
    // It becomes entry 6. The picks below use pick(6) and reach only entries 0 to 5, so this page
    // is never filled at random or given to a new sprite as its picture.
    pages.push_back(offscreen);
    for (int i = 0; i < 8; ++i) {
        int32_t p = pages[i % 6];
        // Sprite 7 draws on the off-screen page, sprites 2 and 5 are transformed, and the others
        // are plain ones on the front page. A plain sprite shows 60 of 120 columns, which leaves a
        // second cell beside it for the animations.
        int32_t s = i == 7 ? call(sys::sprite_create, {p, 0, 0, 60, 90, offscreen})
            : i % 3 == 2   ? call(sys::sprite_create_transformed, {p})
                           : call(sys::sprite_create, {p, 0, 0, 60, 90});
        call(sys::sprite_move, {s, pick(600), pick(440)});
        sprites.push_back(s);
    }
    for (int step = 0; step < 300; ++step) {
        int32_t s = sprites[pick(int(sprites.size()))];
        const int op = pick(14);
        switch (op) {
        case 0:
            // The range -40..599 by -40..439 lets sprites hang over each edge of the page. The
            // time is 0, 100 or 200 ms, so some moves jump and others take several frames.
            call(sys::sprite_move, {s, pick(640) - 40, pick(480) - 40, pick(3) * 100});
            break;
        case 1:
            // Gives 0, 127 or 254: opaque, about half and nearly invisible, but not the 255 at
            // which a sprite is left out.
            call(sys::sprite_alfa_set, {s, pick(3) * 127, pick(2) * 200});
            break;
        case 2:
            call(pick(2) ? sys::sprite_priority_high : sys::sprite_priority_low, {s});
            break;
        case 3:
            call(pick(2) ? sys::sprite_push : sys::sprite_pop, {s});
            break;
        case 4:
            call(sys::sprite_animate_define, {s, 0, 100, 1, 150});
            break;
        case 5:
            call(sys::grp_boxfill, {pages[pick(6)], pick(100), pick(80), 20, 10, int32_t(random() & 0xFFFFFF)});
            break;
        case 6:
            call(sys::sprite_rotate, {s, float(pick(360)), pick(2) * 300});
            break;
        case 7:
            call(sys::sprite_clip, {s, pick(40), pick(40), 20 + pick(60), 20 + pick(60)});
            break;
        case 8:
            call(sys::sprite_xmodify_set, {s, 0.5f + float(pick(4)) * 0.5f, pick(2) * 200});
            break;
        case 9:
            call(sys::sprite_paste, {s, offscreen, pick(150), pick(150)});
            break;
        case 10:
            // The second pick may be the same sprite, so ordering a sprite against itself is tried
            // too.
            call(sys::sprite_priority_low_single, {s, sprites[pick(int(sprites.size()))]});
            break;
        case 11:
            call(sys::ps_sprite_set_smooth_animation, {s});
            break;
        case 12: {
            // Another sprite in its place, showing another page.
            call(sys::sprite_release, {s});
            int32_t fresh = call(sys::sprite_create, {pages[pick(6)], 0, 0, 60, 90});
            call(sys::sprite_move, {fresh, pick(600), pick(440)});
            // The released handle must leave the list, or later steps would use a sprite that no
            // longer exists. The new one is a plain sprite on the front page, whatever kind it
            // replaces.
            std::replace(sprites.begin(), sprites.end(), s, fresh);
            break;
        }
        default:
            // Doubling the pick gives 0, 2 or 4, the pages without alpha.
            call(sys::page_drawmode, {pages[2 * pick(3)], pick(5)});
            break;
        }
        // Steps of 0 to 120 ms catch timed changes in the middle as well as at their end.
        frame(pick(4) * 40);
        // Off-screen pages are composed before the front page's sprites
        // move, so a mark that reaches one then waits a frame.
        frame();
        // A copy is needed, because the full redraw below writes into the same page.
        std::vector<uint8_t> incremental(m_front->bits, m_front->bits + m_front->byteCount());
        comp().markChanged(*m_front, {0, 0, 640, 480});
        // The off-screen page is shown on the front page, so a mark missed there would stay in
        // both pictures if only the front page were redrawn.
        comp().markChanged(*page(offscreen), {0, 0, 200, 200});
        frame();
        // The assertion stops at the first difference, so the message names the step that lost a
        // mark. When the pictures match, the next step starts from a fully redrawn page.
        ASSERT_TRUE(std::equal(incremental.begin(), incremental.end(), m_front->bits))
            << "step " << step << ", change " << op << " of sprite " << s;
    }
}

// Each seed is a test of its own with 300 steps.
INSTANTIATE_TEST_SUITE_P(Seeds, RedrawTest, ::testing::Values(5u, 17u, 2024u, 77u));
