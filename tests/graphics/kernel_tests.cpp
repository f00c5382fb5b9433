// The copy kernels: each formula at its limits, palette expansion, alpha
// page updates, overlapping copies within one page, and the SIMD row forms
// against the plain form on random data.
#include "graphics_fixture.h"

#include "graphics/blend_kernels.h"
#include "graphics/blend_rows.h"

#include <random>

using namespace quoril;
using graphics::Page;
using graphics::PageList;
using graphics::Rect;

namespace {

// One-pixel 24-bit pages with every channel set to one value.
struct Pair {
    // Declared ahead of src and dst because members are initialised in declaration order, and both
    // references come from this list.
    PageList pages;
    Page& src = *pages.create(1, 1, false);
    Page& dst = *pages.create(1, 1, false);
    Pair(int s, int d)
    {
        std::memset(src.bits, s, 3);
        std::memset(dst.bits, d, 3);
    }
    // Expects the three channels to agree and then returns the first, so one number stands for the
    // whole pixel. A disagreement is reported, but the value still comes back.
    int result() const
    {
        EXPECT_EQ(dst.bits[0], dst.bits[1]);
        EXPECT_EQ(dst.bits[0], dst.bits[2]);
        return dst.bits[0];
    }
};

constexpr Rect kOne {0, 0, 1, 1};

} // namespace

TEST(KernelTest, TranslucentCopyAtItsLimits)
{
    // The expected values weight the destination by t + 1 and the source by 256 - t. For t=128,
    // s=255, d=0 that is 128 * 255 >> 8 = 127. The weights add up to 257, yet two 255s at t=0 give
    // 65535 >> 8 = 255, so the sum stays within a byte.
    struct Case {
        int t, s, d, expected;
    } cases[] = {
        {0, 200, 10, 200},
        {255, 200, 10, 10},
        {300, 200, 10, 10}, // beyond 255 counts as 255
        {-5, 200, 10, 200}, // below 0 counts as 0
        {128, 255, 0, (129 * 0 + 128 * 255) >> 8},
        {1, 0, 255, (2 * 255) >> 8},
        {254, 255, 0, (2 * 255) >> 8},
    };
    for (const Case& k : cases) {
        Pair p(k.s, k.d);
        graphics::translucentCopy(p.src, kOne, p.dst, kOne, k.t);
        EXPECT_EQ(p.result(), k.expected) << "t=" << k.t;
    }
}

TEST(KernelTest, AlphaCopyAtItsLimitsAndTheDestinationAlpha)
{
    // Here w = alpha + t + 1 weights the destination and 257 - w the source. The ends are
    // shortcuts, and these numbers tell them from the formula: at w=2 blending 200 over 10 would
    // give 51020 >> 8 = 199 instead of 200, and at w=255 it would give 2950 >> 8 = 11 instead of
    // 10.
    struct Case {
        int alpha, t, s, d, expected;
    } cases[] = {
        {254, 0, 200, 10, 10},  // w = 255: left alone
        {1, 0, 200, 10, 200},   // w = 2: copied
        {0, 0, 200, 10, 200},
        {0, 1, 200, 10, 200},   // w = 2 through t
        {128, 0, 200, 10, (129 * 10 + 128 * 200) >> 8},
        {2, 0, 255, 0, (3 * 0 + 254 * 255) >> 8},
        {100, 154, 200, 10, 10}, // w = 255 through t
        {100, 153, 255, 0, (254 * 0 + 3 * 255) >> 8},
        {0, 255, 200, 10, 10},  // t = 255: nothing at all
    };
    for (const Case& k : cases) {
        Pair p(k.s, k.d);
        p.src.alphaPage = p.pages.create(1, 1, true);
        p.src.alphaPage->bits[0] = static_cast<uint8_t>(k.alpha);
        p.dst.alphaPage = p.pages.create(1, 1, true);
        p.dst.alphaPage->bits[0] = 200;
        graphics::alphaCopy(p.src, kOne, p.dst, kOne, k.t);
        EXPECT_EQ(p.result(), k.expected) << "alpha=" << k.alpha << " t=" << k.t;
        // The destination alpha is scaled by the source alpha alone; t matters only from 255 up,
        // where nothing is written. It also changes where the colour is left alone: alpha=254
        // keeps the colour but turns 200 into 200 * 255 >> 8 = 199.
        int expectedAlpha = k.t >= 255 ? 200 : (200 * (k.alpha + 1)) >> 8;
        EXPECT_EQ(p.dst.alphaPage->bits[0], expectedAlpha) << "alpha=" << k.alpha << " t=" << k.t;
    }
    // Without a source alpha page the kernel does nothing.
    Pair bare(200, 10);
    graphics::alphaCopy(bare.src, kOne, bare.dst, kOne, 0);
    EXPECT_EQ(bare.result(), 10);
}

TEST(KernelTest, MaskFillAtItsLimits)
{
    // The mask works the other way round from coverage: 0 paints the full colour and 255 keeps the
    // destination. m=1 shows that the low end is a shortcut, since blending would give (2 * 10 +
    // 255 * 90) >> 8 = 89, not 90.
    struct Case {
        int m, d, expected;
    } cases[] = {
        {254, 10, 10}, {255, 10, 10}, {1, 10, 90}, {0, 10, 90},
        {2, 10, (3 * 10 + 254 * 90) >> 8}, {253, 10, (254 * 10 + 3 * 90) >> 8},
    };
    for (const Case& k : cases) {
        PageList pages;
        Page& mask = *pages.create(1, 1, true);
        Page& dst = *pages.create(1, 1, false);
        dst.alphaPage = pages.create(1, 1, true);
        dst.alphaPage->bits[0] = 100;
        mask.bits[0] = static_cast<uint8_t>(k.m);
        std::memset(dst.bits, k.d, 3);
        // 0x5A is 90 in each channel, the 90 used in the expected values above.
        graphics::maskFill(mask, kOne, dst, kOne, 0x5A5A5A);
        EXPECT_EQ(dst.bits[0], k.expected) << "m=" << k.m;
        EXPECT_EQ(dst.alphaPage->bits[0], (100 * (k.m + 1)) >> 8) << "m=" << k.m;
    }
    // The colour's channels land in blue-green-red order.
    PageList pages;
    Page& mask = *pages.create(1, 1, true);
    Page& dst = *pages.create(1, 1, false);
    // The mask is not written here, so the exact bytes depend on a new 8-bit page starting out at
    // 0, which paints in full.
    graphics::maskFill(mask, kOne, dst, kOne, 0x112233);
    EXPECT_EQ(dst.bits[0], 0x11);
    EXPECT_EQ(dst.bits[1], 0x22);
    EXPECT_EQ(dst.bits[2], 0x33);
}

TEST(KernelTest, DrawModeKernelsAtTheirLimits)
{
    using Kernel = void (*)(const Page&, Rect, Page&, Rect, int32_t);
    // The weights differ by kernel. Adding scales the source by 255 - t, multiplying uses t + 1
    // and 255 - t, and lightening uses t and 256 - t on the larger value. Adding at t=0 takes the
    // source unscaled: 20 onto 100 gives 120, where 255 * 20 >> 8 = 19 would give 119.
    struct Case {
        const char* name;
        Kernel kernel;
        int t, s, d, expected;
    } cases[] = {
        {"add t=0", graphics::additiveCopy, 0, 200, 100, 255},
        {"add t=0 small", graphics::additiveCopy, 0, 20, 100, 120},
        {"add t=255", graphics::additiveCopy, 255, 200, 100, 100},
        {"add t=128", graphics::additiveCopy, 128, 100, 10, 10 + ((127 * 100) >> 8)},
        {"mul t=0", graphics::multiplicativeCopy, 0, 127, 200, (1 * 200 + 255 * ((200 * 128) >> 8)) >> 8},
        {"mul t=255", graphics::multiplicativeCopy, 255, 0, 200, 200},
        {"mul t=-9", graphics::multiplicativeCopy, -9, 255, 200, (1 * 200 + 255 * 200) >> 8},
        {"light t=0", graphics::lightenCopy, 0, 50, 80, 80},
        {"light t=0 up", graphics::lightenCopy, 0, 90, 80, 90},
        {"light t=255", graphics::lightenCopy, 255, 250, 80, 80},
        {"light t=64", graphics::lightenCopy, 64, 250, 80, (64 * 80 + 192 * 250) >> 8},
    };
    for (const Case& k : cases) {
        Pair p(k.s, k.d);
        k.kernel(p.src, kOne, p.dst, kOne, k.t);
        EXPECT_EQ(p.result(), k.expected) << k.name;
    }
}

TEST(KernelTest, PlainCopyExpandsPalettesAndRefusesTrueColourOntoIndexed)
{
    PageList pages;
    Page& indexed = *pages.create(2, 1, true);
    (*indexed.palette)[7] = {1, 2, 3, 0};
    indexed.bits[0] = 7;
    // Index 9 keeps the palette entry the page was created with, while index 7 has been changed,
    // so both kinds of lookup are covered.
    indexed.bits[1] = 9;
    Page& colour = *pages.create(2, 1, false);
    graphics::plainCopy(indexed, {0, 0, 2, 1}, colour, {0, 0, 2, 1});
    EXPECT_EQ(graphics::pixelColour(colour, 0, 0), 0x010203u);
    EXPECT_EQ(graphics::pixelColour(colour, 1, 0), 0x090909u); // the grey ramp
    Page& other = *pages.create(2, 1, true);
    graphics::plainCopy(indexed, {0, 0, 2, 1}, other, {0, 0, 2, 1});
    EXPECT_EQ(other.bits[0], 7); // indices copied, palette not
    EXPECT_EQ((*other.palette)[7], (graphics::PaletteEntry {7, 7, 7, 0}));
    // Cleared first so that a write would show: the true-colour pixel's bytes are 1, 2 and 3, none
    // of them 0.
    std::memset(other.bits, 0, 2);
    graphics::plainCopy(colour, {0, 0, 2, 1}, other, {0, 0, 2, 1});
    EXPECT_EQ(other.bits[0], 0);
}

namespace {

// A 24-bit page whose pixel (x, y) holds (x, y, x + y).
Page& numbered(PageList& pages, int32_t w, int32_t h)
{
    // x and y sit in separate bytes, so pixels differ from one another on the small pages used
    // here and one taken from the wrong place shows up.
    Page& p = *pages.create(w, h, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = static_cast<uint8_t>(x + y);
        }
    return p;
}

} // namespace

TEST(KernelTest, OverlappingCopiesWithinOnePageShiftInsteadOfSmearing)
{
    // Each shift keeps the 4x3 target inside the 9x7 page and overlapping its source. Moving down
    // by one, a top-first copy would overwrite row 3 before reading it, and row 2 would repeat all
    // the way down.
    struct Case {
        const char* name;
        int dx, dy;
    } cases[] = {{"down", 0, 1}, {"up", 0, -1}, {"right", 2, 0}, {"left", -3, 0}, {"diagonal", 1, 1}};
    using Kernel = void (*)(const Page&, Rect, Page&, Rect, int32_t);
    // The lambda drops the fifth argument, so that plainCopy fits the same pointer type as the
    // blending kernel.
    Kernel kernels[] = {
        [](const Page& s, Rect a, Page& d, Rect b, int32_t) { graphics::plainCopy(s, a, d, b); },
        graphics::translucentCopy,
    };
    for (Kernel kernel : kernels) {
        for (const Case& k : cases) {
            PageList pages;
            Page& p = numbered(pages, 9, 7);
            // The expected pixels must come from a duplicate, as the copy overwrites part of its
            // own source.
            Page& before = *pages.duplicate(p);
            Rect s {3, 2, 4, 3};
            Rect d {3 + k.dx, 2 + k.dy, 4, 3};
            // With t=0 the blend is (d + 256 * s) >> 8 = s, so both kernels must reproduce the
            // source bytes exactly.
            kernel(p, s, p, d, 0);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    ASSERT_EQ(std::memcmp(p.at(d.x + x, d.y + y), before.at(s.x + x, s.y + y), 3), 0)
                        << k.name << " at " << x << "," << y;
        }
    }
}

TEST(KernelTest, SimdRowFormsGiveThePlainFormsBytes)
{
    const graphics::RowKernels* plain = graphics::rowKernelsFor(graphics::KernelLevel::Scalar);
    ASSERT_NE(plain, nullptr);
    // The fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 random(12);
    for (graphics::KernelLevel level : {graphics::KernelLevel::Sse2, graphics::KernelLevel::Avx2}) {
        // A level with no table is skipped, so the test can pass without having compared it.
        const graphics::RowKernels* fast = graphics::rowKernelsFor(level);
        if (!fast)
            continue;
        // Lengths on both sides of 16 and 32 leave short tails after whole vector blocks.
        for (int32_t n : {1, 15, 16, 17, 31, 32, 33, 64, 95, 200}) {
            for (int32_t t : {0, 1, 2, 77, 128, 200, 253, 254}) {
                std::vector<uint8_t> src(3 * n), alpha(n), a(3 * n), b;
                for (auto& v : src)
                    v = static_cast<uint8_t>(random());
                for (auto& v : a)
                    v = static_cast<uint8_t>(random());
                // Alpha values crowd the ends, where the branches are.
                for (auto& v : alpha) {
                    uint32_t r = random() % 6;
                    v = static_cast<uint8_t>(r == 0 ? 0 : r == 1 ? 255 : r == 2 ? 1 + random() % 3 : random());
                }
                // Both forms blend in place, so they need identical destinations to start from.
                b = a;
                plain->alphaRow24(src.data(), alpha.data(), a.data(), n, t);
                fast->alphaRow24(src.data(), alpha.data(), b.data(), n, t);
                ASSERT_EQ(a, b) << "alpha row, level " << int(level) << " n=" << n << " t=" << t;
                b = a;
                // The length here is in bytes, 3 * n, whereas the alpha row takes n pixels. The
                // destination is what the alpha row left, not fresh random data.
                plain->translucentRow(src.data(), a.data(), a.size(), t);
                fast->translucentRow(src.data(), b.data(), b.size(), t);
                ASSERT_EQ(a, b) << "translucent row, level " << int(level) << " n=" << n << " t=" << t;
            }
        }
    }
}
