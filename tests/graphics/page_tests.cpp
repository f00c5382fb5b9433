// Pages: sizes and strides, the live list and handles, alpha pages, draw
// modes, keeping, and every page call's reports.
#include "graphics_fixture.h"

#include "graphics/clip.h"

using namespace quoril;
using graphics::Page;
using graphics::Rect;
using quoril::testing::GraphicsFixture;

namespace {

// Numbers by which call() picks a page function. The names in the reports differ from the
// constants: kWidth and kHeight report as page_len_x and page_len_y, kAlphaPage as get_alfapage,
// and kSetAlpha as set_antidata or page_set_antidata, depending on which check fails.
constexpr uint32_t kCreate = 0x83D81F59;
constexpr uint32_t kCreateWithAlpha = 0xF94B3586;
constexpr uint32_t kRelease = 0xC50DFD06;
constexpr uint32_t kDrawMode = 0x5E4E3063;
constexpr uint32_t kSetAlpha = 0xF9705332;
constexpr uint32_t kAlphaPage = 0x70612DB5;
constexpr uint32_t kWidth = 0xF8FD08F6;
constexpr uint32_t kHeight = 0x65F2E980;
constexpr uint32_t kExists = 0x8D84B83F;

// An empty subclass gives these tests their own group name. GoogleTest builds a new fixture object
// for each test.
class PageTest : public GraphicsFixture {};

} // namespace

TEST_F(PageTest, SizesStridesFormatsAndTheNonPositiveSizeReport)
{
    // The arguments are width, height and an optional format, where 0 asks for 8 bits and both 7
    // and no value give true colour. A side of zero or less is reported but still gives a page,
    // with that side set to 1. Strides round up to a multiple of 4: five pixels are 15 bytes and
    // take 16.
    struct Case {
        std::vector<Arg> args;
        int32_t width, height, stride;
        bool is8bit;
        const char* report; // nullptr: none
    } cases[] = {
        {{0, 5}, 1, 5, 4, false, "page_create : 大きさが０以下のページは作成できません"},
        {{3, 2, 0}, 3, 2, 4, true, nullptr},
        {{5, 1}, 5, 1, 16, false, nullptr},
        {{4, 1}, 4, 1, 12, false, nullptr},
        {{4, 1, 7}, 4, 1, 12, false, nullptr},
        {{8, 3, 0}, 8, 3, 8, true, nullptr},
        {{-3, -1, 0}, 1, 1, 4, true, "page_create : 大きさが０以下のページは作成できません"},
    };
    for (const Case& k : cases) {
        int32_t h = call(kCreate, k.args);
        Page* p = page(h);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, k.width);
        EXPECT_EQ(p->height, k.height);
        EXPECT_EQ(p->stride, k.stride);
        EXPECT_EQ(p->is8bit, k.is8bit);
        EXPECT_FALSE(p->kept);
        EXPECT_EQ(p->drawMode, 0);
        EXPECT_EQ(call(kWidth, {h}), k.width);
        EXPECT_EQ(call(kHeight, {h}), k.height);
        // A new page is cleared, so scripts can rely on black, or index 0, before anything is
        // drawn.
        for (size_t i = 0; i < p->byteCount(); ++i)
            ASSERT_EQ(p->bits[i], 0);
        // The default palette is a grey ramp in which entry i has i in all three colours.
        // True-colour pages have no palette at all, so the pointer must be checked before use.
        if (k.is8bit)
            EXPECT_EQ((*p->palette)[200], (graphics::PaletteEntry {200, 200, 200, 0}));
        else
            EXPECT_EQ(p->palette, nullptr);
        if (k.report)
            expectReport(k.report);
        else
            expectNoReport();
    }
    call(kCreateWithAlpha, {2, 0});
    expectReport("page_create_withalfa : 大きさが０以下のページは作成できません");
}

TEST_F(PageTest, HandlesAreUniqueNonZeroAndCheckedAgainstTheLiveList)
{
    int32_t a = call(kCreate, {2, 2});
    int32_t b = call(kCreate, {2, 2});
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(m_graphics.pages().head()->handle, b); // newest first
    EXPECT_EQ(call(kExists, {a}), 1);
    // 0 stands for no page, so it must not count as existing.
    EXPECT_EQ(call(kExists, {0}), 0);
    EXPECT_EQ(call(kRelease, {a}), 0);
    EXPECT_EQ(call(kExists, {a}), 0);
    // A released handle is not handed out again soon after.
    int32_t c = call(kCreate, {2, 2});
    // If the handle came back at once, a script still holding the old one would change a page that
    // is not its own.
    EXPECT_NE(c, a);
    expectNoReport();
}

TEST_F(PageTest, EveryCallRejectsAReleasedHandleWithItsOwnMessage)
{
    int32_t gone = call(kCreate, {4, 4});
    call(kRelease, {gone});
    // Made after the release, so if the freed handle were reused, the bad calls below would hit
    // this page instead of being refused.
    int32_t alive = call(kCreate, {4, 4, 0});
    struct Case {
        uint32_t id;
        std::vector<Arg> args;
        const char* message;
    } cases[] = {
        {kRelease, {gone}, "page_release : ページが存在しません"},
        {kDrawMode, {gone, 1}, "page_drawmode : ページが存在しません"},
        {kSetAlpha, {gone, 0}, "set_antidata : 設定の親ページが存在しません"},
        {kSetAlpha, {call(kCreate, {4, 4}), gone}, "set_antidata : αページが存在しません"},
        {kAlphaPage, {gone}, "get_alfapage : 指定ページが存在しません"},
        {kWidth, {gone}, "page_len_x : ページが存在しません"},
        {kHeight, {0}, "page_len_y : ページが存在しません"},
    };
    // One case creates a page while the table is being built. This makes sure that nothing was
    // reported before the first bad call.
    expectNoReport();
    for (const Case& k : cases) {
        // Release and set-alpha return 0 when they succeed as well, so for them the message is the
        // only sign of failure.
        EXPECT_EQ(call(k.id, k.args), 0) << k.message;
        expectReport(k.message);
    }
    EXPECT_NE(page(alive), nullptr);
}

TEST_F(PageTest, OwnedAlphaPagesGoWithTheirParentAttachedOnesStay)
{
    int32_t owner = call(kCreateWithAlpha, {6, 3});
    int32_t ownedAlpha = call(kAlphaPage, {owner});
    ASSERT_NE(ownedAlpha, 0);
    // ownsAlpha decides what happens on release: an alpha page created together with its parent
    // goes with it, while one attached later belongs to whoever made it.
    EXPECT_TRUE(page(owner)->ownsAlpha);
    EXPECT_TRUE(page(ownedAlpha)->is8bit);
    EXPECT_EQ(page(ownedAlpha)->width, 6);
    call(kRelease, {owner});
    EXPECT_EQ(call(kExists, {ownedAlpha}), 0);

    int32_t parent = call(kCreate, {6, 3});
    int32_t attached = call(kCreate, {6, 3, 0});
    EXPECT_EQ(call(kSetAlpha, {parent, attached}), 0);
    EXPECT_EQ(call(kAlphaPage, {parent}), attached);
    EXPECT_FALSE(page(parent)->ownsAlpha);
    call(kRelease, {parent});
    // The same alpha page may still be wanted elsewhere, so releasing the parent only ends the
    // link.
    EXPECT_EQ(call(kExists, {attached}), 1);

    // Detaching with 0 releases an owned alpha page.
    int32_t again = call(kCreateWithAlpha, {2, 2, 0});
    int32_t againAlpha = call(kAlphaPage, {again});
    call(kSetAlpha, {again, 0});
    EXPECT_EQ(call(kExists, {againAlpha}), 0);
    EXPECT_EQ(call(kAlphaPage, {again}), 0);
    EXPECT_FALSE(page(again)->ownsAlpha);

    // Replacing an owned alpha page with another releases the old one and
    // leaves the new one unowned.
    int32_t third = call(kCreateWithAlpha, {2, 2});
    int32_t thirdAlpha = call(kAlphaPage, {third});
    int32_t replacement = call(kCreate, {2, 2, 0});
    call(kSetAlpha, {third, replacement});
    EXPECT_EQ(call(kExists, {thirdAlpha}), 0);
    EXPECT_FALSE(page(third)->ownsAlpha);
    expectNoReport();
}

TEST_F(PageTest, ReleasingAnAttachedAlphaPageDetachesItFromItsParent)
{
    int32_t parent = call(kCreate, {3, 3});
    int32_t alpha = call(kCreate, {3, 3, 0});
    call(kSetAlpha, {parent, alpha});
    call(kRelease, {alpha});
    // Without this the parent would keep a pointer to a page that is gone, and the next use of its
    // alpha would read freed memory.
    EXPECT_EQ(page(parent)->alphaPage, nullptr);
    EXPECT_EQ(call(kAlphaPage, {parent}), 0);
    expectNoReport();
}

TEST_F(PageTest, SetAntidataChecksItsAlphaPage)
{
    int32_t parent = call(kCreate, {4, 4});
    int32_t colour = call(kCreate, {4, 4});
    int32_t smaller = call(kCreate, {4, 3, 0});
    // The page has the right size but is true colour, and the next one is 8-bit but a row too
    // short. Each call therefore breaks a single rule and must give that rule's message.
    call(kSetAlpha, {parent, colour});
    expectReport("page_set_antidata : αデータのページは８ビットで無いといけません");
    call(kSetAlpha, {parent, smaller});
    expectReport("page_set_antidata : ページの大きさをそろえる必要が有ります。");
    // Both checks come before any change, so a refused page is not attached and no area is marked.
    EXPECT_EQ(page(parent)->alphaPage, nullptr);
    EXPECT_TRUE(m_marks.marks.empty());
}

TEST_F(PageTest, DrawModeOnlyOnTrueColourPagesAndMarksTheWholePageWhenItChanges)
{
    int32_t grey = call(kCreate, {4, 4, 0});
    call(kDrawMode, {grey, 1});
    expectReport("page_drawmode : ８ビットページは変更できません");
    EXPECT_EQ(page(grey)->drawMode, 0);

    int32_t colour = call(kCreate, {7, 5});
    // A new page already has mode 0. Setting the same value again changes nothing and so marks
    // nothing.
    call(kDrawMode, {colour, 0});
    EXPECT_TRUE(m_marks.marks.empty());
    call(kDrawMode, {colour, 3});
    EXPECT_EQ(page(colour)->drawMode, 3);
    // A real change affects how each pixel is drawn, so one mark covers the page from (0, 0) to
    // its full 7 x 5.
    ASSERT_EQ(m_marks.marks.size(), 1u);
    EXPECT_EQ(m_marks.marks[0].page, colour);
    EXPECT_EQ(m_marks.marks[0].rect, (Rect {0, 0, 7, 5}));
    expectNoReport();
}

TEST_F(PageTest, APageShownByASpriteStaysUntilTheSpriteGoes)
{
    int32_t shown = call(kCreateWithAlpha, {4, 4});
    // The entry pairs a sprite handle with the handle of the page it shows, which is how the
    // release call learns that the page is in use.
    m_sprites.sprites.push_back({9001, shown});
    call(kRelease, {shown});
    expectReport("page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください");
    EXPECT_EQ(call(kExists, {shown}), 1);
    // A sprite handle names the page it shows.
    EXPECT_EQ(call(kAlphaPage, {9001}), page(shown)->alphaPage->handle);
    // With the sprite gone, the same release call succeeds, so the refusal left the page intact.
    m_sprites.sprites.clear();
    call(kRelease, {shown});
    expectNoReport();
    EXPECT_EQ(call(kExists, {shown}), 0);
}

TEST_F(PageTest, PagesOfTheGlobalInitialisationSurviveTheResetOthersDoNot)
{
    int32_t early = call(kCreateWithAlpha, {4, 4});
    int32_t earlyAlpha = call(kAlphaPage, {early});
    // Marks the pages alive at this moment, including the owned alpha page. Those created
    // afterwards are not kept and go in releaseUnkept.
    m_graphics.pages().keepAll();
    int32_t late = call(kCreateWithAlpha, {4, 4});
    int32_t lateAlpha = call(kAlphaPage, {late});
    // Scripts cannot release a kept page.
    call(kRelease, {early});
    EXPECT_EQ(call(kExists, {early}), 1);
    m_graphics.pages().releaseUnkept();
    EXPECT_EQ(call(kExists, {early}), 1);
    EXPECT_EQ(call(kExists, {earlyAlpha}), 1);
    EXPECT_EQ(call(kExists, {late}), 0);
    EXPECT_EQ(call(kExists, {lateAlpha}), 0);
    // Passing true releases a page even though it is kept, which the script call above could not
    // do. Its owned alpha page goes too, kept or not, and the list ends up empty.
    EXPECT_TRUE(m_graphics.pages().release(page(early), true));
    EXPECT_EQ(call(kExists, {earlyAlpha}), 0);
    EXPECT_EQ(m_graphics.pages().size(), 0u);
    expectNoReport();
}

TEST(ClipTest, RectanglesAreCutToThePage)
{
    graphics::PageList pages;
    Page& p = *pages.create(10, 8, false);
    // The part outside comes off the size: x = -3 with width 5 leaves 2 columns from 0. In the
    // last two rows, INT32_MIN + INT32_MAX is -1, still left of the page, and INT32_MAX +
    // INT32_MAX does not fit in 32 bits, so the right edge cannot be worked out in int32_t.
    struct Case {
        Rect in;
        bool kept;
        Rect out;
    } cases[] = {
        {{0, 0, 10, 8}, true, {0, 0, 10, 8}},
        {{-3, -2, 5, 5}, true, {0, 0, 2, 3}},
        {{8, 6, 5, 5}, true, {8, 6, 2, 2}},
        {{10, 0, 1, 1}, false, {}},
        {{-5, 0, 5, 1}, false, {}},
        {{2, 2, 0, 3}, false, {}},
        {{2, 2, -4, 3}, false, {}},
        {{INT32_MIN, 0, INT32_MAX, 8}, false, {}},
        {{INT32_MAX, 0, INT32_MAX, 8}, false, {}},
    };
    for (const Case& k : cases) {
        Rect r = k.in;
        EXPECT_EQ(graphics::clipRect(p, r), k.kept) << k.in.x << "," << k.in.y;
        // When nothing is left, the rectangle's contents are not checked, so callers should go by
        // the return value alone.
        if (k.kept) {
            EXPECT_EQ(r, k.out);
        }
    }
}

TEST(ClipTest, PairsTakeTheSourceSizeAndTheDestinationCorner)
{
    graphics::PageList pages;
    Page& src = *pages.create(10, 10, false);
    Page& dst = *pages.create(6, 4, false);
    // The destination's own size is ignored, so 99 x 99 becomes the source's 4 x 4. For the source
    // {1, 1, 5, 5} put at (-3, -1), three columns and one row are skipped: the source starts at
    // (4, 2), and 2 x 4 pixels go to (0, 0).
    struct Case {
        Rect s, d;
        bool kept;
        Rect sOut, dOut;
    } cases[] = {
        {{0, 0, 4, 4}, {1, 0, 99, 99}, true, {0, 0, 4, 4}, {1, 0, 4, 4}},
        // A negative source corner moves the destination along.
        {{-2, -1, 5, 5}, {0, 0, 0, 0}, true, {0, 0, 3, 3}, {2, 1, 3, 3}},
        // A negative destination corner moves the source along.
        {{1, 1, 5, 5}, {-3, -1, 0, 0}, true, {4, 2, 2, 4}, {0, 0, 2, 4}},
        // Cut by the destination's far edges.
        {{0, 0, 10, 10}, {4, 2, 0, 0}, true, {0, 0, 2, 2}, {4, 2, 2, 2}},
        {{9, 9, 5, 5}, {0, 0, 0, 0}, true, {9, 9, 1, 1}, {0, 0, 1, 1}},
        {{0, 0, 4, 4}, {6, 0, 0, 0}, false, {}, {}},
        {{10, 0, 4, 4}, {0, 0, 0, 0}, false, {}, {}},
        {{0, 0, 4, 4}, {-4, 0, 0, 0}, false, {}, {}},
    };
    for (const Case& k : cases) {
        // clipRectPair changes both rectangles in place, so it works on copies and the case stays
        // intact for the message. The two must come out the same size, or a copy loop would run
        // outside one of the pages.
        Rect s = k.s, d = k.d;
        EXPECT_EQ(graphics::clipRectPair(src, s, dst, d), k.kept) << k.s.x << "," << k.s.y;
        if (k.kept) {
            EXPECT_EQ(s, k.sOut);
            EXPECT_EQ(d, k.dOut);
        }
    }
}
