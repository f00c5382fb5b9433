// The bilinear scaler beside pixman: a 1280x720 24-bit page to 1920x1080
// and to 800x450, on the calling thread and with the worker threads,
// against pixman's bilinear SRC scale of the same picture in r8g8b8 and in
// its 32-bit x8r8g8b8 path. Also the rotating copy and the stretch.
#include "graphics/bilinear_scale.h"
#include "graphics/page_list.h"
#include "graphics/rotate_zoom_copy.h"
#include "graphics/stretch_copy.h"

#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace quoril::graphics;
using Clock = std::chrono::steady_clock;

// Gives the fastest of the timed calls, since other work on the machine can only make a call
// slower. With repeats at 0 it returns the starting 1e9.
double timeBest(int repeats, const std::function<void()>& work)
{
    // One untimed call first, so the cost of touching the memory for the first time stays out of
    // the results.
    work();
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The ratio is peer over own time, so above 1 means this row is faster than the peer: 2 ms beside
// a peer's 5 ms prints 2.50x. A peerSeconds of 0 leaves the ratio out.
void row(const char* name, double seconds, double peerSeconds, const char* peer)
{
    std::printf("%-46s %8.3f ms", name, seconds * 1e3);
    if (peerSeconds > 0)
        std::printf("   %6.2fx %s", peerSeconds / seconds, peer);
    std::printf("\n");
}

// pixman's bilinear scale of a whole picture onto a whole destination.
double pixmanScale(pixman_format_code_t format, int bpp, int w, int h, int dw, int dh, std::mt19937& random)
{
    // pixman wants strides in whole 32-bit words, so the row length is rounded up to a multiple of
    // 4: 5 pixels of 3 bytes make 15, which becomes 16.
    const int stride = (w * bpp + 3) / 4 * 4, dstride = (dw * bpp + 3) / 4 * 4;
    std::vector<uint8_t> src(size_t(stride) * h), dst(size_t(dstride) * dh);
    for (auto& b : src)
        b = static_cast<uint8_t>(random());
    pixman_image_t* s = pixman_image_create_bits(format, w, h, reinterpret_cast<uint32_t*>(src.data()), stride);
    pixman_image_t* d = pixman_image_create_bits(format, dw, dh, reinterpret_cast<uint32_t*>(dst.data()), dstride);
    pixman_transform_t t;
    // pixman's transform leads from destination to source, so the factor is the inverse of the
    // zoom: 1280 to 1920 sets 0.667, not 1.5.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(w) / dw), pixman_double_to_fixed(double(h) / dh));
    pixman_image_set_transform(s, &t);
    // Without this pixman would use its default, the nearest pixel, and the comparison would be
    // with a cheaper job.
    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    double seconds =
        timeBest(10, [&] { pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, dw, dh); });
    // The images only borrow the pixels; src and dst free them on return, after the images are
    // gone.
    pixman_image_unref(s);
    pixman_image_unref(d);
    return seconds;
}

} // namespace

int main()
{
    // A fixed seed repeats the same bytes on every run. pixmanScale draws its source from the same
    // generator, so its picture has the same size but other random content.
    std::mt19937 random(11);
    PageList pages;
    // This reference stays in use while more pages are created below, so the bench relies on the
    // list not moving its pages.
    Page& src = *pages.create(1280, 720, false);
    for (size_t i = 0; i < src.byteCount(); ++i)
        src.bits[i] = static_cast<uint8_t>(random());
    const int processors = processorCount();
    std::printf("1280x720 24-bit page, best of 10 runs, %d processors (%d scaler threads)\n", processors,
        scalerThreads(processors, 1080));
    struct Target {
        int w, h;
    } targets[] = {{1920, 1080}, {800, 450}};
    for (const Target& t : targets) {
        Page& dst = *pages.create(t.w, t.h, false);
        // 1920x1080 gives 1.5 on both axes and 800x450 gives 0.625, so one target enlarges and the
        // other shrinks.
        const double zx = double(t.w) / 1280, zy = double(t.h) / 720;
        double one = timeBest(10, [&] { bilinearScale(src, {0, 0, 1280, 720}, dst, {0, 0, t.w, t.h}, zx, zy, 1); });
        double many = timeBest(10, [&] {
            bilinearScale(src, {0, 0, 1280, 720}, dst, {0, 0, t.w, t.h}, zx, zy, processors);
        });
        double p24 = pixmanScale(PIXMAN_r8g8b8, 3, 1280, 720, t.w, t.h, random);
        double p32 = pixmanScale(PIXMAN_x8r8g8b8, 4, 1280, 720, t.w, t.h, random);
        std::printf("to %dx%d\n", t.w, t.h);
        row("  pixman bilinear r8g8b8", p24, 0, "");
        row("  pixman bilinear x8r8g8b8", p32, 0, "");
        row("  bilinear scale, calling thread", one, p24, "pixman r8g8b8");
        row("  bilinear scale, calling thread", one, p32, "pixman x8r8g8b8");
        // The threaded time is set against the same single pixman call as the row above it, so the
        // two ratios show what the threads add.
        row("  bilinear scale, worker threads", many, p32, "pixman x8r8g8b8");
    }
    Page& dst = *pages.create(1280, 720, false);
    double rotate = timeBest(10, [&] {
        rotateZoomCopy(src, {0, 0, 1280, 720}, dst, {0, 0, 1280, 720}, 30.0, 0.8, 0.8, 1);
    });
    // Draws over the rotated picture in the same page, up to row 540 (720 * 3 / 4). Only the time
    // matters here, not the content.
    double stretch = timeBest(10, [&] { stretchCopy(src, {0, 0, 1280, 720}, dst, {0, 0, 1280, 720 * 3 / 4}); });
    row("rotate 30 degrees, zoom 0.8, 1280x720", rotate, 0, "");
    row("nearest stretch 1280x720 -> 1280x540", stretch, 0, "");
    return 0;
}
