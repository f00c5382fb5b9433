// The frame composition beside its peers: a 1280x720 scene of an opaque
// background, 8 full-screen alpha sprites and one 200x200 sprite that moves
// each frame. The frame that follows the changed cells is timed against the
// same frame with the whole screen marked (and beside a frame in which
// nothing changed), and the whole-screen frame against pixman layering the
// same pictures (24-bit and 32-bit paths).
#include "graphics/composition.h"

#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace quoril;
using namespace quoril::graphics;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kLayers = 8;
// The mover's x starts at 0 and wraps at kWidth - kMover, so this must stay below kWidth or the
// modulo in the move step has no valid divisor.
constexpr int32_t kMover = 200;

class BenchHost final : public CompositionHost {
public:
    int32_t clientWidth() override { return kWidth; }
    int32_t clientHeight() override { return kHeight; }
};

// Counts calls and ignores the rectangle. The report prints the count as redrawn cells, so it
// takes one call to stand for one cell.
class CountedRepaints final : public ScreenRepaint {
public:
    void invalidate(const Rect&) override { ++cells; }
    long cells = 0;
};

// The fastest of `repeats` runs of `frames` frames after one warm-up run,
// in seconds per frame.
double perFrame(int repeats, int frames, const std::function<void()>& frame)
{
    // The warm-up frames run the callback like the timed ones, so anything the callback counts
    // includes them: 5 repeats of 60 frames make 360 calls, not 300.
    for (int i = 0; i < frames; ++i)
        frame();
    // A start value far above any real frame time, so the first run replaces it. Taking the
    // minimum drops runs that other work on the machine slowed down.
    double best = 1e9;
    for (int r = 0; r < repeats; ++r) {
        auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            frame();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / frames);
    }
    return best;
}

void fillRandom(Page& page, std::mt19937& random)
{
    // Each byte takes one draw from the generator, so the order in which pages are filled decides
    // their contents. With the fixed seed in main the pictures are the same in every run.
    for (size_t i = 0; i < page.byteCount(); ++i)
        page.bits[i] = static_cast<uint8_t>(random());
}

// Sprite-like transparency: a soft-edged blob per layer at its own place,
// transparent elsewhere, with a little noise so no branch is always taken.
void fillAlpha(Page& alpha, int layer, std::mt19937& random)
{
    // The blobs drift right and down with the layer number: layer 0 is centred at (256, 216) and
    // layer 7 at (972.8, 468) on a 1280x720 page, each with a radius of 324.
    const double cx = alpha.width * (0.2 + 0.08 * layer), cy = alpha.height * (0.3 + 0.05 * layer);
    const double radius = alpha.height * 0.45;
    for (int32_t y = 0; y < alpha.height; ++y) {
        uint8_t* a = alpha.row(y);
        for (int32_t x = 0; x < alpha.width; ++x) {
            double r = std::hypot(x - cx, y - cy) / radius;
            // 0 is opaque and 255 fully transparent. Between 0.6 and 1.0 of the radius the value
            // rises in a line: r = 0.8 gives about 127.
            int v = r < 0.6 ? 0 : r > 1.0 ? 255 : int((r - 0.6) / 0.4 * 255);
            // The noise runs from -4 to +4, and the clamp keeps it from wrapping round in a byte:
            // 0 - 4 stays 0 rather than becoming 252.
            a[x] = static_cast<uint8_t>(std::clamp(v + int(random() % 9) - 4, 0, 255));
        }
    }
}

struct Scene {
    PageList pages;
    base::ServiceSlot<ScreenRepaint> screen;
    CountedRepaints repaints;
    BenchHost host;
    // Members are built in declaration order, so pages and screen must stay above this line. They
    // are destroyed in reverse, so the host also outlives the composition that was given its
    // address.
    Composition composition {pages, screen};
    Page* front = nullptr;
    Page* background = nullptr;
    std::vector<Page*> layers;
    Page* moverPage = nullptr;
    Sprite* mover = nullptr;

    explicit Scene(std::mt19937& random)
    {
        // The repaint counter, the host and the front page are all in place before the first
        // sprite is made, because show() needs the front page's handle.
        screen.set(&repaints);
        composition.setHost(&host);
        front = pages.create(kWidth, kHeight, false);
        composition.frontPageChanged(nullptr, front);
        background = pages.create(kWidth, kHeight, false);
        fillRandom(*background, random);
        show(*background, 0, 0);
        for (int i = 0; i < kLayers; ++i) {
            Page* layer = pages.create(kWidth, kHeight, false);
            fillRandom(*layer, random);
            layer->alphaPage = pages.create(kWidth, kHeight, true);
            layer->ownsAlpha = true;
            fillAlpha(*layer->alphaPage, i, random);
            layers.push_back(layer);
            show(*layer, 0, 0);
        }
        // Made last and without an alpha page. PixmanPeer::frame draws its pictures in the same
        // order, with the mover at the same y of 100, so both sides layer alike.
        moverPage = pages.create(kMover, kMover, false);
        fillRandom(*moverPage, random);
        mover = show(*moverPage, 0, 100);
        // Composes the marks left by the show() calls here, so the cell count that main takes
        // afterwards starts from a finished picture.
        composition.frameUpdate();
    }

    Sprite* show(Page& page, int32_t x, int32_t y)
    {
        Sprite* s = composition.createSprite(page, {0, 0, page.width, page.height}, front->handle);
        s->x = x;
        s->y = y;
        // The mark comes after x and y are set, so that it is made for the sprite's real place and
        // not for the one it was created with.
        composition.markSourceRect(*s);
        return s;
    }

    // The move step's marks: the old place and the new one.
    void step()
    {
        // Must come before x changes, while the sprite still describes its old place; otherwise
        // the cells it leaves would keep its picture.
        composition.markSourceRect(*mover);
        // x stays within 0 to 1079, so the sprite is always wholly on screen. After 1078 comes
        // 1085 % 1080 = 5.
        mover->x = (mover->x + 7) % (kWidth - kMover);
        composition.markSourceRect(*mover);
    }
};

// pixman layering the same pictures onto the same size of screen.
struct PixmanPeer {
    // Holds the one reference to each image made here, which the destructor drops. The other image
    // pointers in this struct are borrowed from this list.
    std::vector<pixman_image_t*> images;
    pixman_image_t* dst = nullptr;
    pixman_image_t* background = nullptr;
    std::vector<std::pair<pixman_image_t*, pixman_image_t*>> layers; // colour, coverage mask
    pixman_image_t* mover = nullptr;
    // Pixels of the 32-bit images. pixman uses them in place, and they outlive the images because
    // the destructor's body runs before the members are destroyed. Growing the outer vector leaves
    // the inner buffers where they are.
    std::vector<std::vector<uint32_t>> memory;

    pixman_image_t* image(pixman_format_code_t format, int w, int h, const Page* page, int bytes)
    {
        // A 24-bit picture is wrapped without a copy, so pixman reads the very bytes of the
        // scene's page, and that page must outlive the image.
        if (page && bytes != 4) {
            pixman_image_t* i =
                pixman_image_create_bits(format, w, h, reinterpret_cast<uint32_t*>(page->bits), page->stride);
            images.push_back(i);
            return i;
        }
        // The new buffer is zeroed, and with no page it stays so, which is how the 32-bit target
        // starts out black.
        memory.emplace_back(size_t(w) * h);
        uint32_t* bits = memory.back().data();
        if (page)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = page->at(x, y);
                    // Page bytes are in the order blue, green, red: 10, 20, 30 in hex become
                    // FF302010.
                    bits[size_t(y) * w + x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                }
        pixman_image_t* i = pixman_image_create_bits(format, w, h, bits, w * 4);
        images.push_back(i);
        return i;
    }

    // Coverage is the opposite of our transparency; pixman keeps it apart.
    pixman_image_t* coverage(const Page& alpha, std::vector<std::vector<uint8_t>>& masks)
    {
        masks.emplace_back(size_t(alpha.width) * alpha.height);
        for (int y = 0; y < alpha.height; ++y)
            for (int x = 0; x < alpha.width; ++x)
                masks.back()[size_t(y) * alpha.width + x] = static_cast<uint8_t>(255 - alpha.row(y)[x]);
        // The rows are packed, so the width is also the stride. pixman needs a stride that is a
        // multiple of 4 bytes, which 1280 is.
        pixman_image_t* i = pixman_image_create_bits(
            PIXMAN_a8, alpha.width, alpha.height, reinterpret_cast<uint32_t*>(masks.back().data()), alpha.width);
        images.push_back(i);
        return i;
    }

    PixmanPeer(const Scene& scene, bool wide, PageList& pages, std::vector<std::vector<uint8_t>>& masks)
    {
        const pixman_format_code_t colour = wide ? PIXMAN_x8r8g8b8 : PIXMAN_r8g8b8;
        const int bytes = wide ? 4 : 3;
        // Only the 24-bit target needs a page; the 32-bit one gets its buffer from image().
        Page* target = wide ? nullptr : pages.create(kWidth, kHeight, false);
        dst = image(colour, kWidth, kHeight, target, bytes);
        background = image(colour, kWidth, kHeight, scene.background, bytes);
        for (const Page* layer : scene.layers)
            layers.push_back({image(colour, kWidth, kHeight, layer, bytes), coverage(*layer->alphaPage, masks)});
        mover = image(colour, kMover, kMover, scene.moverPage, bytes);
    }
    ~PixmanPeer()
    {
        for (pixman_image_t* i : images)
            pixman_image_unref(i);
    }

    void frame(int32_t moverX)
    {
        // The opaque background replaces the whole target, so nothing of the previous frame needs
        // clearing.
        pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        // The colour formats carry no alpha, so the mask alone decides how much of each layer
        // shows.
        for (auto [layer, mask] : layers)
            pixman_image_composite32(PIXMAN_OP_OVER, layer, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_SRC, mover, nullptr, dst, 0, 0, 0, 0, moverX, 100, kMover, kMover);
    }
};

} // namespace

int main()
{
    std::mt19937 random(11);
    Scene scene(random);

    long cellsBefore = scene.repaints.cells;
    int moved = 0;
    double changed = perFrame(5, 60, [&] {
        scene.step();
        scene.composition.frameUpdate();
        ++moved;
    });
    // Both counters include the warm-up frames, so the quotient is a true average per frame.
    double cellsPerFrame = double(scene.repaints.cells - cellsBefore) / moved;

    // The last moving frame has already dealt with its marks and nothing sets new ones, so this is
    // the bare cost of asking for a frame.
    double unchanged = perFrame(5, 200, [&] { scene.composition.frameUpdate(); });

    // The sprite still moves here, so the frame differs from the changed-cells one only in how
    // much is marked.
    double whole = perFrame(5, 10, [&] {
        scene.step();
        scene.composition.markChanged(*scene.front, {0, 0, kWidth, kHeight});
        scene.composition.frameUpdate();
    });

    // Declared before the peers so that they are destroyed after them: the images point into these
    // pages and masks.
    PageList peerPages;
    std::vector<std::vector<uint8_t>> masks;
    PixmanPeer peer24(scene, false, peerPages, masks);
    PixmanPeer peer32(scene, true, peerPages, masks);
    int32_t x = 0;
    // x carries on from one peer to the next, with the same step and wrap as the scene's mover.
    // Building the peers, with their pixel conversion, is not timed.
    double pixman24 = perFrame(5, 10, [&] { peer24.frame(x = (x + 7) % (kWidth - kMover)); });
    double pixman32 = perFrame(5, 10, [&] { peer32.frame(x = (x + 7) % (kWidth - kMover)); });

    const CellSize cell = CellSize::forClient(kWidth, kHeight);
    std::printf("scene: %dx%d, background + %d full-screen alpha sprites + one %dx%d sprite moving 7 px a frame\n",
        kWidth, kHeight, kLayers, kMover, kMover);
    std::printf("cells of %dx%d; the moving sprite redraws %.1f of %d cells a frame\n", cell.width, cell.height,
        cellsPerFrame, 16 * 9);
    std::printf("%-46s %8.3f ms\n", "frame, changed cells only", changed * 1e3);
    std::printf("%-46s %8.4f ms\n", "frame, nothing changed", unchanged * 1e3);
    std::printf("%-46s %8.3f ms   %5.2fx the changed-cells frame\n", "frame, whole screen recomposed", whole * 1e3,
        whole / changed);
    // Pixman's time over ours: 12 ms against 4 ms prints 3.00x, and a figure below 1 means pixman
    // was quicker.
    std::printf("%-46s %8.3f ms   ours %.2fx faster\n", "pixman layering, r8g8b8", pixman24 * 1e3, pixman24 / whole);
    std::printf("%-46s %8.3f ms   ours %.2fx faster\n", "pixman layering, x8r8g8b8", pixman32 * 1e3, pixman32 / whole);
    return 0;
}
