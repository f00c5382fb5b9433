// The sprite calls: creation forms, timing of moves, cells, fades, zoom
// and rotation from tables, skipping, priorities, hiding, waits, the keep
// rules and the script errors.
#include "picture_files.h"
#include "sprite_fixture.h"

#include <cmath>

using namespace quoril;
using namespace quoril::graphics;
using quoril::testing::SpriteFixture;
namespace sys = quoril::runtime::sys;

namespace {

// A BMP of one grey level (8-bit with the grey ramp, or 24-bit).
std::vector<uint8_t> bmp(int w, int h, int bits)
{
    // Only the 8-bit form needs a palette. Entry i is the grey (i, i, i), so the pixel byte 0x40
    // means the same grey level in both depths; for 24 bits the palette stays empty.
    std::vector<uint8_t> palette;
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    // The pixel buffer is handed over without row padding: a 4 x 3 picture is 36 bytes at 24 bits
    // and 12 bytes at 8 bits.
    return quoril::testing::makeBmp(w, h, bits, std::vector<uint8_t>(size_t(w) * h * (bits / 8), 0x40), palette);
}

// Googletest builds a new fixture object for each test, so the clock starts at 1000 again and no
// sprite or page handle carries over from one test to the next.
class SpriteTest : public SpriteFixture {
protected:
    // The sprite list from the top down.
    std::vector<int32_t> order()
    {
        // Collects handles rather than record pointers, so that the result compares directly with
        // what the create calls returned. The head of the list is the topmost sprite.
        std::vector<int32_t> out;
        for (Sprite* s = comp().sprites().head(); s; s = s->next)
            out.push_back(s->handle);
        return out;
    }
};

} // namespace

TEST_F(SpriteTest, ANewSpriteIsUnplacedUntilMovedAndItsHandleIsNotAPage)
{
    int32_t p = colourPage(50, 40, 0x0000FF);
    int32_t s = call(sys::sprite_create, {p});
    EXPECT_EQ(call(sys::is_sprite, {s}), 1);
    EXPECT_EQ(call(sys::is_page, {s}), 0);
    EXPECT_EQ(call(sys::is_sprite, {p}), 0);
    // A sprite without a position still answers its size and page; only the position reads as
    // kUnplaced.
    EXPECT_EQ(call(sys::sprite_get_pos_x, {s}), kUnplaced);
    EXPECT_EQ(call(sys::sprite_len_x, {s}), 50);
    EXPECT_EQ(call(sys::sprite_len_y, {s}), 40);
    EXPECT_EQ(call(sys::ps_sprite_get_page, {s}), p);
    // Runs an update with the clock standing still. The red sprite must not show up anywhere,
    // above all not at (0, 0), where a position taken as zero would put it.
    frame();
    EXPECT_EQ(frontAt(0, 0), 0u);
    EXPECT_EQ(frontAt(639, 479), 0u);
    // A move of duration 0 is answered before the next frame.
    call(sys::sprite_move, {s, 10, 20});
    // No frame has run since the move, so the position must have been stored by the call itself
    // and not by frameUpdate().
    EXPECT_EQ(call(sys::sprite_get_pos_x, {s}), 10);
    EXPECT_EQ(call(sys::sprite_get_pos_y, {s}), 20);
    frame();
    // The column x = 10 is the first one covered and x = 9 the last one left alone, which pins the
    // left edge to the exact pixel.
    EXPECT_EQ(frontAt(10, 20), 0x0000FFu);
    EXPECT_EQ(frontAt(9, 20), 0u);
    expectNoReport();
}

TEST_F(SpriteTest, CreationFormsTakeARectangleAndATarget)
{
    int32_t p = colourPage(100, 100, 0x112233);
    int32_t off = call(sys::page_create, {200, 200});
    // After the page come source x, source y, width and height, and last the target page. Without
    // the sixth argument the target is the front page, as the next form shows.
    int32_t s = call(sys::sprite_create, {p, 10, 20, 30, 40, off});
    Sprite& r = spriteRecord(s);
    EXPECT_EQ(r.target, off);
    EXPECT_EQ((Rect {r.srcX, r.srcY, r.width, r.height}), (Rect {10, 20, 30, 40}));
    // The target's change grid counts the sprites that draw to it, so one sprite on a new page
    // makes one user.
    EXPECT_EQ(comp().gridOf(off)->users, 1);
    // Two to four arguments count as one.
    int32_t whole = call(sys::sprite_create, {p, 1, 2});
    // The report does not stop the call: the sprite exists, covers the whole page and ignores the
    // stray 1 and 2.
    expectReport("sprite_create : パラメータは１個か５個か６個");
    EXPECT_EQ(spriteRecord(whole).width, 100);
    EXPECT_EQ(spriteRecord(whole).target, m_front->handle);
    // Sizes below 1 become 1.
    int32_t tiny = call(sys::sprite_create, {p, 0, 0, 0, -5});
    expectReport("sprite_create : 大きさが０以下のスプライトは作成できません");
    EXPECT_EQ(spriteRecord(tiny).width, 1);
    EXPECT_EQ(spriteRecord(tiny).height, 1);
    int32_t t = call(sys::sprite_create_transformed, {p});
    EXPECT_TRUE(spriteRecord(t).transformed);
}

namespace {

// One move seen at one moment. The duration holds milliseconds in its low bits and easing flags in
// its high bits; after is the single clock step between the move and the check.
struct MoveCase {
    int32_t duration;
    int32_t after;
    int32_t x, y;
    bool moving;
};

} // namespace

TEST_F(SpriteTest, MovesFollowTheirEasingBits)
{
    // Both axes run from 0 to 1000, so halfway a linear axis is at 500. Easing out gives 1000 *
    // sin(pi/4) = 707.1 and easing in gives 1000 * (1 - cos(pi/4)) = 292.9; both are cut to whole
    // pixels, not rounded. The last case shows that a move is over when the elapsed time equals
    // its duration.
    const MoveCase cases[] = {
        {1000, 500, 500, 500, true},
        {1000 | 0x20000000, 500, 707, 500, true}, // horizontal eases out: sin(pi/4)
        {1000 | 0x40000000, 500, 292, 500, true}, // horizontal eases in
        {1000 | 0x08000000, 500, 500, 707, true}, // vertical eases out
        {1000 | 0x10000000, 500, 500, 292, true}, // vertical eases in
        {1000, 1500, 1000, 1000, false},
        {1000 | 0x20000000, 1000, 1000, 1000, false},
    };
    int32_t p = colourPage(10, 10, 0xFFFFFF);
    for (const MoveCase& m : cases) {
        int32_t s = placed(p, 0, 0);
        frame();
        call(sys::sprite_move, {s, 1000, 1000, m.duration});
        frame(m.after);
        // The duration is printed in hex so that the easing bits can be read off a failure. The
        // stream keeps its base, hence the return to decimal before the milliseconds.
        EXPECT_EQ(spriteRecord(s).x, m.x) << std::hex << m.duration << std::dec << " after " << m.after;
        EXPECT_EQ(spriteRecord(s).y, m.y) << std::hex << m.duration << std::dec << " after " << m.after;
        EXPECT_EQ(call(sys::is_sprite_move, {s}), m.moving ? 1 : 0);
        call(sys::sprite_release, {s});
    }
}

namespace {

// The table alternates a cell number and its milliseconds; an odd length ends on a cell without a
// time, which is held. The final states expected are 0 for a stopped table, 1 within the first
// pass and 2 once the table has wrapped round.
struct CellCase {
    std::vector<int32_t> table;
    std::vector<std::pair<int32_t, int32_t>> steps; // ms later, srcX expected
    int32_t finalState;
};

} // namespace

TEST_F(SpriteTest, CellAnimationsLoopStopAndCatchUp)
{
    // Cells of 100 x 100 on a 300-pixel-wide page: three to a row.
    const CellCase cases[] = {
        {{0, 100, 1, 100}, {{0, 0}, {100, 100}, {100, 0}, {100, 100}}, 2},
        {{0, 100, 1, 100, 2}, {{0, 0}, {100, 100}, {100, 200}, {500, 200}}, 0},
        // A stall of 350 ms advances three cells at once.
        {{0, 100, 1, 100, 2, 100, 4, 100}, {{0, 0}, {350, 100}}, 1},
        // Cell -2 is the creation rectangle.
        {{0, 100, -2}, {{0, 0}, {100, 200}}, 0},
    };
    int32_t p = colourPage(300, 200, 0);
    for (const CellCase& cc : cases) {
        // The sprite is created on the rectangle at x = 200, yet cell 0 is expected at srcX 0:
        // cells are counted from the page's corner in steps of the sprite's size. Only cell -2
        // leads back to x = 200.
        int32_t s = call(sys::sprite_create, {p, 200, 0, 100, 100});
        std::vector<Arg> args {s};
        for (int32_t v : cc.table)
            args.push_back(v);
        call(sys::sprite_animate_define, args);
        for (auto [ms, srcX] : cc.steps) {
            // Steps add up, since each moves the same clock on. In the first case the checks fall
            // at 0, 100, 200 and 300 ms of a 200 ms cycle, giving cells 0, 1, 0, 1.
            frame(ms);
            EXPECT_EQ(spriteRecord(s).srcX, srcX) << "table of " << cc.table.size() << " after " << ms;
        }
        EXPECT_EQ(spriteRecord(s).anim.state, cc.finalState);
        call(sys::sprite_release, {s});
    }
    // The stalled one landed on cell 4: the second row.
    int32_t s = call(sys::sprite_create, {p, 0, 0, 100, 100});
    call(sys::sprite_animate_define, {s, 0, 100, 1, 100, 2, 100, 4, 100});
    frame();
    frame(350);
    // 350 ms passes the first three entries of 100 ms each and lands in the fourth. With three
    // cells to a row, cell 4 is column 4 % 3 = 1 and row 4 / 3 = 1. The row has to be checked
    // because srcX 100 alone would also fit cell 1.
    EXPECT_EQ(spriteRecord(s).srcY, 100);
    EXPECT_EQ(spriteRecord(s).srcX, 100);
    // The stop form.
    call(sys::sprite_animate_define, {s});
    EXPECT_EQ(spriteRecord(s).anim.state, 0);
    // Appending to an empty table starts it.
    call(sys::sprite_animate_add, {s, 1, 100, 2});
    // The appended table is cell 1 for 100 ms, then cell 2 held without a time, so srcX goes from
    // 100 to 200.
    frame();
    EXPECT_EQ(spriteRecord(s).srcX, 100);
    frame(100);
    EXPECT_EQ(spriteRecord(s).srcX, 200);
    // Tables of odd length, the empty stop form and appending to a stopped animation are all valid
    // calls and must not raise a report.
    expectNoReport();
}

TEST_F(SpriteTest, SynchronisedAnimationsStartOnAMultipleOfTheirCycle)
{
    int32_t p = colourPage(300, 100, 0);
    int32_t s = call(sys::sprite_create, {p, 0, 0, 100, 100});
    m_clock.time = 1234;
    call(sys::sprite_animate_define_sync, {s, 0, 100, 1, 150});
    // The cycle is 100 + 150 = 250 ms, and 1234 rounded down to a multiple of it is 4 * 250 =
    // 1000. Sprites given the same table at different times therefore run in step.
    EXPECT_EQ(spriteRecord(s).anim.start, 1000);
    call(sys::sprite_alfa_define_sync, {s, 0, 300, 200, 300});
    // The fade follows the same rule with its own cycle: 300 + 300 = 600 ms, so 1234 goes down to
    // 1200.
    EXPECT_EQ(spriteRecord(s).fade.start, 1200);
}

namespace {

// One fade and the values it passes through. The field start is the transparency given to the
// sprite before the fade under test begins.
struct FadeCase {
    std::vector<int32_t> call; // after the sprite: the define's pairs, or (t, d) for the set form
    bool setForm;
    int32_t start;
    std::vector<std::pair<int32_t, int32_t>> steps; // ms later, transparency
};

} // namespace

TEST_F(SpriteTest, FadesInterpolateBetweenTheirEntries)
{
    // An entry (t, d) means reaching t within d ms from the value before it. In the first case 255
    // falls to 0 in 500 ms, so at 250 ms it is 127.5, cut to 127. In the last, 128 is reached at
    // 100 ms and the closing 64, having no time, is taken over at that same moment and held.
    const FadeCase cases[] = {
        {{0, 500}, true, 255, {{0, 255}, {250, 127}, {250, 0}, {100, 0}}},
        {{255, 100, 0, 100}, false, 0, {{0, 0}, {50, 127}, {50, 255}, {50, 127}, {50, 0}}},
        {{128, 100, 64}, false, 0, {{0, 0}, {100, 64}, {100, 64}}},
    };
    int32_t p = colourPage(10, 10, 0);
    for (const FadeCase& f : cases) {
        int32_t s = placed(p, 0, 0);
        // The set form without a duration takes effect at once, so the fade that follows starts
        // from this value.
        call(sys::sprite_alfa_set, {s, f.start});
        std::vector<Arg> args {s};
        for (int32_t v : f.call)
            args.push_back(v);
        call(f.setForm ? sys::sprite_alfa_set : sys::sprite_alfa_define, args);
        for (auto [ms, t] : f.steps) {
            frame(ms);
            EXPECT_EQ(spriteRecord(s).transparency, t) << f.call.size() << " entries after " << ms;
        }
        call(sys::sprite_release, {s});
    }
    // tl_set leaves a stopped fade stopped and ends a running one.
    int32_t s = placed(p, 0, 0);
    call(sys::sprite_tl_set, {s, 90});
    frame(10);
    // With no fade running the 90 is dropped altogether: the sprite stays at 0 instead of jumping
    // to the new transparency.
    EXPECT_EQ(spriteRecord(s).transparency, 0);
    call(sys::sprite_alfa_define, {s, 200, 1000, 0, 1000});
    frame(10);
    call(sys::sprite_tl_set, {s, 90});
    frame(10);
    // Only about 20 ms of the first 1000 ms entry have passed, so exactly 90 can only come from
    // the call, not from the fade.
    EXPECT_EQ(spriteRecord(s).transparency, 90);
    EXPECT_EQ(spriteRecord(s).fade.state, 0);
}

TEST_F(SpriteTest, ZoomAndRotationFollowTheirKeyframes)
{
    int32_t p = colourPage(40, 20, 0x00FF00);
    int32_t s = placed(p, 320, 240);
    call(sys::sprite_xmodify_set, {s, 2.0f, 1000});
    // The time of a keyframe takes the same easing bits as a move, here easing out. The closing
    // 3.0 without a time holds the zoom there instead of starting over.
    call(sys::sprite_ymodify_define, {s, 3.0f, 1000 | 0x20000000, 3.0f});
    // The sprite came from the plain create call; giving it a zoom is enough to turn it into a
    // transformed one.
    EXPECT_TRUE(spriteRecord(s).transformed);
    frame();
    frame(500);
    // Both zooms start from 1. Halfway the linear one is 1 + (2 - 1) * 0.5 = 1.5, while the eased
    // one is already at 1 + 2 * sin(pi/4), about 2.414.
    EXPECT_FLOAT_EQ(callFloat(sys::ps_sprite_xmodify_get_float, {s}), 1.5f);
    EXPECT_NEAR(callFloat(sys::ps_sprite_ymodify_get_float, {s}), 1.0 + 2.0 * std::sin(3.1415926535 / 4), 1e-5);
    // This brings the elapsed time to 1100 ms, past the end of both tracks, so the zooms must stop
    // exactly on their targets and not run beyond them.
    frame(600);
    EXPECT_FLOAT_EQ(spriteRecord(s).zoomX, 2.0f);
    EXPECT_FLOAT_EQ(spriteRecord(s).zoomY, 3.0f);
    EXPECT_EQ(spriteRecord(s).zoomXTrack.state, 0);

    // One revolution per second, on and on.
    call(sys::sprite_rotate, {s, 360.0f, 1000, 1});
    frame(250);
    EXPECT_FLOAT_EQ(spriteRecord(s).angle, 90.0f);
    frame(1250);
    // The angle keeps growing and is not brought back below 360: 1500 ms at 360 degrees a second
    // is 540, not 180.
    EXPECT_FLOAT_EQ(spriteRecord(s).angle, 540.0f);
    // Once, then it stays.
    call(sys::sprite_rotate, {s, 0.0f, 1000});
    // Without the repeat argument the turn lasts its 1000 ms and ends. Rotation mode 0 marks it as
    // finished, so later frames leave the angle alone.
    frame(2000);
    EXPECT_FLOAT_EQ(spriteRecord(s).angle, 0.0f);
    EXPECT_EQ(spriteRecord(s).rotateMode, 0);
    call(sys::sprite_rotate, {s, 45.0f});
    EXPECT_FLOAT_EQ(spriteRecord(s).angle, 45.0f);
    call(sys::sprite_xmodify_set, {s, 0.5f});
    EXPECT_FLOAT_EQ(callFloat(sys::ps_sprite_xmodify_get_float, {s}), 0.5f);
    // A handle that is no sprite is reported and answered with 1.0, the neutral zoom, rather than
    // 0.
    EXPECT_FLOAT_EQ(callFloat(sys::ps_sprite_xmodify_get_float, {12345}), 1.0f);
    expectReport("ps_sprite_xmodify_get%: スプライトが存在しません");
}

TEST_F(SpriteTest, SkippingTakesEndingTracksToTheirEndAndLeavesLoopsOnTheClock)
{
    int32_t p = colourPage(300, 100, 0);
    int32_t s = call(sys::sprite_create, {p, 0, 0, 100, 100});
    call(sys::sprite_move, {s, 0, 0});
    frame();
    call(sys::sprite_move, {s, 400, 300, 5000});
    call(sys::sprite_alfa_set, {s, 200, 5000});
    call(sys::sprite_animate_define, {s, 0, 100, 1, 100});
    m_clock.skip = true;
    // Only 10 ms of the 5000 pass, yet the move and the fade land on their targets. The looping
    // table has no end to jump to, so it follows the clock and is still in the first 100 ms of
    // cell 0.
    frame(10);
    EXPECT_EQ(spriteRecord(s).x, 400);
    EXPECT_EQ(spriteRecord(s).y, 300);
    EXPECT_EQ(spriteRecord(s).transparency, 200);
    EXPECT_EQ(spriteRecord(s).anim.state, 1);
    EXPECT_EQ(spriteRecord(s).srcX, 0);
}

TEST_F(SpriteTest, PrioritiesMoveSpritesAndJoinGroups)
{
    int32_t p = colourPage(10, 10, 0);
    int32_t s1 = call(sys::sprite_create, {p});
    int32_t s2 = call(sys::sprite_create, {p});
    int32_t s3 = call(sys::sprite_create, {p});
    int32_t s4 = call(sys::sprite_create, {p});
    // A new sprite goes on top of the list, so the order is the reverse of creation.
    EXPECT_EQ(order(), (std::vector {s4, s3, s2, s1}));
    call(sys::sprite_priority_high, {s1});
    EXPECT_EQ(order(), (std::vector {s1, s4, s3, s2}));
    call(sys::sprite_priority_low, {s1});
    EXPECT_EQ(order(), (std::vector {s4, s3, s2, s1}));
    call(sys::sprite_priority_low_single, {s1, s3});
    EXPECT_EQ(order(), (std::vector {s4, s3, s1, s2}));
    // Placing a sprite relative to another also joins it to that sprite's group, which is named by
    // the other sprite's handle. The next calls depend on this.
    EXPECT_EQ(spriteRecord(s1).group, s3);
    // Below the bottommost member of s3's group, which s1 has joined.
    call(sys::sprite_priority_low, {s4, s3});
    EXPECT_EQ(order(), (std::vector {s3, s1, s4, s2}));
    // The single form looks at the named sprite alone: s2 goes directly above s1, in between
    // members of the group, where the plain form would have gone above s3.
    call(sys::sprite_priority_high_single, {s2, s1});
    EXPECT_EQ(order(), (std::vector {s3, s2, s1, s4}));
    // Above the topmost member of the group.
    int32_t s5 = call(sys::sprite_create, {p});
    call(sys::sprite_priority_low, {s5});
    // s4 is at the bottom of the order, yet s5 ends up above s3: s4 joined the group through its
    // earlier priority call with s3, and s3 is the group's topmost member. Sending s5 to the
    // bottom first makes sure it has somewhere to move from.
    call(sys::sprite_priority_high, {s5, s4});
    EXPECT_EQ(order(), (std::vector {s5, s3, s2, s1, s4}));
    expectNoReport();
}

TEST_F(SpriteTest, PushHidesAndEachPopUndoesOne)
{
    int32_t p = colourPage(10, 10, 0x0000FF);
    int32_t s = placed(p, 0, 0);
    int32_t other = placed(p, 20, 0);
    call(sys::sprite_push, {s});
    call(sys::sprite_push, {s});
    call(sys::sprite_pop, {s});
    frame();
    // Two pushes and one pop leave one push open, so the sprite is still hidden, while its
    // neighbour at x = 20 is drawn as usual.
    EXPECT_EQ(frontAt(0, 0), 0u);
    EXPECT_EQ(frontAt(20, 0), 0x0000FFu);
    call(sys::sprite_pop, {s});
    frame();
    EXPECT_EQ(frontAt(0, 0), 0x0000FFu);
    call(sys::sprite_pop, {s});
    // The depth goes below 0 while hidden and a surplus pop stops at 0. If it went on to 1, the
    // next push would bring it back to 0 and fail to hide the sprite.
    EXPECT_EQ(spriteRecord(s).hideDepth, 0);
    // Without an argument every sprite.
    call(sys::sprite_push);
    EXPECT_EQ(spriteRecord(other).hideDepth, -1);
    EXPECT_EQ(spriteRecord(s).hideDepth, -1);
    call(sys::sprite_pop);
    EXPECT_EQ(spriteRecord(other).hideDepth, 0);
}

TEST_F(SpriteTest, ReleaseGoesWithAnOwnedPageAndSparesKeptSprites)
{
    int32_t p = colourPage(10, 10, 0x0000FF);
    int32_t s = placed(p, 0, 0);
    frame();
    // A page in use by a sprite cannot be released by the script: the call answers 0 and the page
    // lives on for the sprite.
    EXPECT_EQ(call(sys::page_release, {p}), 0);
    expectReport("page_release : 指定されたページはスプライトに参照されています");
    call(sys::sprite_page_auto_release, {s});
    call(sys::sprite_release, {s});
    EXPECT_EQ(call(sys::is_sprite, {s}), 0);
    // The auto release call tied the page to the sprite, so releasing the sprite took the page
    // with it, which the direct call above could not do.
    EXPECT_EQ(call(sys::is_page, {p}), 0);
    frame();
    EXPECT_EQ(frontAt(0, 0), 0x0000FFu) << "nothing is drawn over what the sprite left";

    // Made during the global initialisation: kept.
    int32_t q = colourPage(10, 10, 0x00FF00);
    int32_t kept = placed(q, 0, 0);
    // Marks what exists at this moment. The sprite created as later comes after it and so is not
    // kept, although it shows the same page.
    m_graphics.keepAll();
    call(sys::sprite_release, {kept});
    EXPECT_EQ(call(sys::is_sprite, {kept}), 1);
    int32_t later = placed(q, 50, 50);
    // A running move and a suspended composition give the reset something to undo: the kept sprite
    // must come out unplaced with its move stopped, and the composition resumed.
    call(sys::sprite_move, {kept, 5, 5, 1000});
    call(sys::suspend_composition);
    comp().gameReset();
    EXPECT_EQ(call(sys::is_sprite, {kept}), 1);
    EXPECT_EQ(call(sys::is_sprite, {later}), 0);
    EXPECT_EQ(spriteRecord(kept).moveState, 0);
    EXPECT_EQ(spriteRecord(kept).x, kUnplaced);
    EXPECT_FALSE(comp().suspended());
}

TEST_F(SpriteTest, FilesMakeSpritesWithTheirCompanionAsAlpha)
{
    // The companion has the picture's name with an underscore and must be 8-bit and of the same
    // size. bad_ breaks the first rule with 24 bits, odd_ the second with a width of 5 against 4.
    writeFile("face.bmp", bmp(4, 3, 24));
    writeFile("face_.bmp", bmp(4, 3, 8));
    writeFile("bad.bmp", bmp(4, 3, 24));
    writeFile("bad_.bmp", bmp(4, 3, 24));
    writeFile("odd.bmp", bmp(4, 3, 24));
    writeFile("odd_.bmp", bmp(5, 3, 8));
    int32_t s = call(sys::sprite_create_file, {std::string("face")});
    ASSERT_NE(s, 0);
    // The local variable hides the fixture's page() already within its own initialiser, hence
    // this->.
    Page* page = this->page(call(sys::ps_sprite_get_page, {s}));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->alphaPage, nullptr);
    EXPECT_EQ(page->width, 4);
    // The alpha page's handle is taken now because the page record may not be read after the
    // release. A sprite made from a file owns its picture, so the alpha page must go too, without
    // any auto release call.
    int32_t alpha = page->alphaPage->handle;
    call(sys::sprite_release, {s});
    EXPECT_FALSE(m_graphics.pages().isLive(alpha));
    expectNoReport();

    EXPECT_EQ(call(sys::sprite_create_file, {std::string("bad")}), 0);
    expectReport("sprite_create_file : ファイル[bad_.bmp]は8ビットでは有りません");
    EXPECT_EQ(call(sys::sprite_create_file, {std::string("odd")}), 0);
    expectReport("sprite_create_file : ページの大きさをそろえる必要が有ります。");

    // A missing file is reported and shown as a 1 x 1 stand-in.
    int32_t missing = call(sys::sprite_create_file, {std::string("nothing")});
    expectReport("sprite_create_file : ファイル[nothing]が存在しません");
    EXPECT_EQ(call(sys::sprite_len_x, {missing}), 1);
    // The transformed form gives a plain picture an opaque alpha page.
    int32_t t = call(sys::sprite_create_file_transformed, {std::string("odd")});
    expectReport("ページの大きさをそろえる必要が有ります。");
    EXPECT_EQ(t, 0);
    writeFile("plain.bmp", bmp(4, 3, 24));
    t = call(sys::sprite_create_file_transformed, {std::string("plain")});
    Page* tp = this->page(call(sys::ps_sprite_get_page, {t}));
    ASSERT_NE(tp->alphaPage, nullptr);
    EXPECT_EQ(tp->alphaPage->at(0, 0)[0], 0);
}

TEST_F(SpriteTest, WaitsHoldTheThreadUntilTheTrackEnds)
{
    // Lets the scheduler's cycles drive the composition, so the script's wait sees frames as it
    // would in a running program.
    quoril::testing::ComposingPresenter presenter(comp());
    rt().scheduler().services().presenter.set(&presenter);
    int32_t p = colourPage(10, 10, 0);
    int32_t s = placed(p, 0, 0);
    frame();
    call(sys::sprite_move, {s, 100, 0, 200});
    // The script pushes the sprite's handle, waits on its move and stores the answer in @r. It
    // sets @done only afterwards, so that flag stays 0 for as long as the thread is held.
    addObject("w",
        ".entry main\n.function $main@GLOBAL\nmain:\n    push.i " + std::to_string(s) +
            "\n    sys sprite_move_wait 1\n    put.i @r@GLOBAL\n    push.i 1\n    put.i @done@GLOBAL\n    ret\n");
    start("w");
    int cycles = 0;
    // The limit of 100 cycles makes a wait that never ends fail the test rather than hang it.
    while (!global("@done@GLOBAL") && cycles < 100) {
        // The composition reads its time from the test's clock and the scheduler is given its own
        // 20 ms, so both have to advance together.
        m_clock.time += 20;
        cycle(20);
        ++cycles;
    }
    EXPECT_EQ(globalInt("@done@GLOBAL"), 1);
    // The move of 200 ms takes 10 cycles of 20 ms; the bounds leave room for the cycles in which
    // the wait begins and the thread resumes.
    EXPECT_GE(cycles, 9);
    EXPECT_LE(cycles, 12);
    EXPECT_EQ(spriteRecord(s).x, 100);
    // The presenter is a local object and the scheduler holds a pointer to it, so it has to be
    // unhooked before the test returns.
    rt().scheduler().services().presenter.set(nullptr);
    rt().createMainThread();

    // Not running, or suspended on the main thread: at once.
    call(sys::sprite_alfa_set, {s, 100, 1000});
    call(sys::suspend_composition);
    EXPECT_EQ(call(sys::sprite_alfa_wait, {s}), 0);
    call(sys::resume_composition);
    EXPECT_EQ(call(sys::sprite_animate_wait, {s}), 0);
    // Skipping on the main thread: at once (frames may not come meanwhile).
    rt().scheduler().modes().forceSkip = true;
    EXPECT_EQ(call(sys::sprite_alfa_wait, {s}), 0);
    rt().scheduler().modes().forceSkip = false;
}

namespace {

// One faulty call and the report it must raise. The arguments mix integers, strings, lists and
// floats because the calls do.
struct ErrorCase {
    runtime::SyscallId id;
    std::vector<std::variant<int32_t, std::string, std::vector<int32_t>, float>> args;
    const char* message;
};

} // namespace

TEST_F(SpriteTest, EachCallReportsWhatIsMissing)
{
    writeFile("x.bmp", bmp(4, 4, 24));
    int32_t p = colourPage(10, 10, 0);
    int32_t s = call(sys::sprite_create, {p});
    const int32_t none = 0x2000123;
    // The sprite's handle followed by 64 pairs of cell and time, 129 values in all, which is more
    // than an animation table takes.
    std::vector<int32_t> tooMany {s};
    for (int i = 0; i < 64; ++i) {
        tooMany.push_back(i % 3);
        tooMany.push_back(10);
    }
    std::vector<Arg> manyCells(tooMany.begin(), tooMany.end());
    // Some messages name sprite_create although another call was made: a bad target in
    // sprite_create_file and an empty rectangle in sprite_clip are reported under that name. No
    // entry releases s or p, so both stay valid for the whole loop.
    const ErrorCase cases[] = {
        {sys::sprite_create, {none}, "sprite_create : ページが存在しません"},
        {sys::sprite_create, {p, 0, 0, 5, 5, none}, "sprite_create : 転送先ページが存在しません"},
        {sys::sprite_create_file, {std::string("x"), 0, 0, 5, 5, none}, "sprite_create : 転送先ページが存在しません"},
        {sys::sprite_create_file, {std::string("x"), 1}, "sprite_create_file : パラメータは１個か５個か６個"},
        {sys::sprite_release, {none}, "sprite_release : スプライトが存在しません"},
        {sys::sprite_page_auto_release, {none}, "sprite_page_auto_release : スプライトが存在しません"},
        {sys::sprite_clip, {none, 0, 0, 1, 1}, "sprite_clip: スプライトが存在しません"},
        {sys::sprite_clip, {s, 0, 0, 0, 1}, "sprite_create : 大きさが０以下のスプライトは作成できません"},
        {sys::sprite_move, {none, 0, 0}, "sprite_move : スプライトが存在しません"},
        {sys::sprite_move_wait, {none}, "sprite_move_wait : スプライトが存在しません"},
        {sys::is_sprite_move, {none}, "is_sprite_move : スプライトが存在しません"},
        {sys::sprite_get_pos_x, {none}, "sprite_get_pos_x : スプライトが存在しません"},
        {sys::sprite_get_pos_y, {none}, "sprite_get_pos_y : スプライトが存在しません"},
        {sys::sprite_animate_define, {none}, "sprite_animate_define : スプライトが存在しません"},
        {sys::sprite_animate_define, manyCells, "sprite_animate_define : アニメデータが多すぎです！"},
        {sys::sprite_animate_add, manyCells, "sprite_animate_add : アニメデータが多すぎです！"},
        {sys::sprite_animate_add, {none, 0, 10}, "sprite_animate_add : スプライトが存在しません"},
        {sys::sprite_animate_wait, {none}, "sprite_animate_wait : スプライトが存在しません"},
        {sys::sprite_alfa_define, {none, 0, 10}, "sprite_alfa_define : スプライトが存在しません"},
        {sys::sprite_alfa_set, {none, 0}, "sprite_alfa_set : スプライトが存在しません"},
        {sys::sprite_alfa_wait, {none}, "sprite_alfa_wait : スプライトが存在しません"},
        {sys::sprite_tl_set, {none, 0}, "sprite_tl_set : スプライトが存在しません"},
        {sys::sprite_push, {none}, "sprite_push: スプライトが存在しません"},
        {sys::sprite_pop, {none}, "sprite_pop: スプライトが存在しません"},
        {sys::sprite_rotate, {none, 1.0f}, "sprite_rotate : スプライトが存在しません"},
        {sys::sprite_xmodify_define, {none, 1.0f, 10}, "sprite_xmodify_define : スプライトが存在しません"},
        {sys::sprite_xmodify_set, {none, 1.0f}, "sprite_xmodify_set : スプライトが存在しません"},
        {sys::sprite_ymodify_define, {none, 1.0f, 10}, "sprite_ymodify_define : スプライトが存在しません"},
        {sys::sprite_ymodify_set, {none, 1.0f}, "sprite_ymodify_set : スプライトが存在しません"},
        {sys::ps_sprite_ymodify_get_float, {none}, "ps_sprite_ymodify_get%: スプライトが存在しません"},
        {sys::ps_sprite_get_page, {none}, "ps_sprite_get_page: スプライトが存在しません"},
        {sys::ps_sprite_set_smooth_animation, {none}, "ps_sprite_set_smooth_animation: スプライトが存在しません"},
        {sys::sprite_len_x, {none}, "sprite_len_x : スプライトが存在しません"},
        {sys::sprite_len_y, {none}, "sprite_len_y : スプライトが存在しません"},
        {sys::sprite_priority_high, {none}, "sprite_priority_high : 第１パラメータのスプライトが存在しません"},
        {sys::sprite_priority_low, {s, none}, "sprite_priority_low : 第２パラメータのスプライトが存在しません"},
        {sys::sprite_priority_high_single, {s, none},
            "sprite_priority_high_single : 第２パラメータのスプライトが存在しません"},
        {sys::sprite_priority_low_single, {none, s},
            "sprite_priority_low_single : 第１パラメータのスプライトが存在しません"},
        {sys::sprite_paste, {none, p}, "sprite_paste : スプライトが存在しません"},
        {sys::sprite_paste, {s, none}, "sprite_paste : 出力先ページが存在しません"},
        {sys::invalidate_rect, {none}, "invalidate_rect : ページが存在しません"},
    };
    takeBoxes();
    for (const ErrorCase& e : cases) {
        call(e.id, e.args);
        expectReport(e.message);
    }
    // A table that was too long left the one before it alone.
    EXPECT_EQ(spriteRecord(s).anim.count, 0);
}

TEST_F(SpriteTest, ExtremeValuesFromScriptsStayInsideThePages)
{
    // The test checks no values; it passes when every call and frame below runs to its end.
    const int32_t big = INT32_MAX, small = INT32_MIN;
    const float nan = std::nanf(""), inf = INFINITY;
    int32_t p = call(sys::page_create_withalfa, {30, 20});
    int32_t plain = call(sys::sprite_create, {p});
    int32_t turned = call(sys::sprite_create_transformed, {p});
    call(sys::sprite_move, {plain, 0, 0});
    // Starting from (0, 0) over 100 ms makes the frames interpolate across the whole range, where
    // a product such as INT32_MAX * 7 no longer fits in 32 bits.
    call(sys::sprite_move, {plain, small, big, 100});
    call(sys::sprite_move, {turned, big, small});
    call(sys::sprite_animate_define, {plain, big, 10, small, 10, -7, 10});
    call(sys::ps_sprite_set_smooth_animation, {plain});
    call(sys::sprite_alfa_define, {plain, big, 10, small, 10});
    call(sys::sprite_xmodify_define, {turned, nan, 10, inf, 10, -inf, 10});
    call(sys::sprite_ymodify_set, {turned, 1e30f});
    call(sys::sprite_rotate, {turned, nan, 10, 1});
    // Six frames of 7 ms make 42 ms, enough to go through all the 10 ms entries of the tables
    // above while the 100 ms move is still under way.
    for (int i = 0; i < 6; ++i)
        frame(7);
    call(sys::sprite_clip, {plain, small, big, big, big});
    // Brings the sprite back from the far corner to the middle of the front page, so that the huge
    // zoom and angle set next reach the drawing instead of being clipped away by position.
    call(sys::sprite_move, {turned, 320, 240});
    call(sys::sprite_rotate, {turned, 1e30f});
    call(sys::sprite_xmodify_set, {turned, 3.0e4f});
    for (int i = 0; i < 3; ++i)
        frame(7);
    // The sums are extreme as well: INT32_MIN + INT32_MAX is -1, so the rectangle ends just before
    // the page begins.
    call(sys::invalidate_rect, {m_front->handle, small, small, big, big});
    // The page p is both the sprite's source and the page pasted to, at a position far outside it.
    call(sys::sprite_paste, {plain, p, big, small});
    call(sys::sprite_paste, {turned, p, small, big});
    frame();
    takeBoxes();
}
