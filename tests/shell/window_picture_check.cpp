// Checks a picture of the real window against the front page it shows: the
// page scaled as the presentation scales it (bilinear, or whole-number
// nearest neighbour with "sharp"), centred in the client area between
// black bars. Usage:
//   window_picture_check FRONT.png WINDOW.png TOP BOTTOM [sharp]
// TOP is the height of the menu strip above the client area, BOTTOM the
// status reserve below the picture (both in pixels). Exit status 0 when
// the picture matches within a small tolerance.
#include "graphics/bilinear_scale.h"
#include "graphics/display_geometry.h"
#include "graphics/page_list.h"
#include "graphics/png_decoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quoril;

namespace {

graphics::Page* load(const char* path, graphics::PageList& pages)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    graphics::DecodedPicture p = graphics::decodePng(bytes, pages);
    if (!p.ok())
        std::fprintf(stderr, "window_picture_check: %s cannot be read\n", path);
    return p.colour;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: window_picture_check FRONT.png WINDOW.png TOP BOTTOM [sharp]\n");
        return 2;
    }
    graphics::PageList pages;
    graphics::Page* front = load(argv[1], pages);
    graphics::Page* window = load(argv[2], pages);
    if (!front || !window)
        return 2;
    const int top = std::atoi(argv[3]), bottom = std::atoi(argv[4]);
    const bool sharp = argc > 5 && std::string(argv[5]) == "sharp";
    const int cw = window->width, ch = window->height - top;
    graphics::DisplayGeometry g = sharp ? graphics::sharpGeometry(cw, ch, bottom, front->width, front->height)
                                        : graphics::windowedGeometry(cw, ch, bottom, front->width, front->height);
    std::printf("window %dx%d: picture %dx%d at (%d, %d), scale %.3f\n", window->width, window->height, g.displayW,
        g.displayH, g.offsetX, g.offsetY, g.scaleX);

    // What the picture should be.
    graphics::Page* expected = pages.create(g.displayW, g.displayH, false);
    if (sharp || (g.scaleX == 1.0 && g.scaleY == 1.0)) {
        for (int y = 0; y < g.displayH; ++y)
            for (int x = 0; x < g.displayW; ++x) {
                const uint8_t* s = front->at(int(x / g.scaleX), int(y / g.scaleY));
                uint8_t* d = expected->at(x, y);
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            }
    } else {
        graphics::bilinearScale(
            *front, {0, 0, front->width, front->height}, *expected, {0, 0, g.displayW, g.displayH}, g.scaleX, g.scaleY);
    }

    // The picture, leaving out the two outermost pixels of each side (the
    // bilinear scaler leaves its last columns and rows to the bars).
    int64_t total = 0, off = 0, count = 0;
    for (int y = 2; y < g.displayH - 2; ++y)
        for (int x = 2; x < g.displayW - 2; ++x) {
            int wx = g.offsetX + x, wy = top + g.offsetY + y;
            if (wx < 0 || wy < 0 || wx >= window->width || wy >= window->height)
                continue;
            const uint8_t* a = window->at(wx, wy);
            const uint8_t* b = expected->at(x, y);
            int d = 0;
            for (int k = 0; k < 3; ++k)
                d = std::max(d, std::abs(int(a[k]) - int(b[k])));
            total += d;
            off += d > 8;
            ++count;
        }
    // The bars are black: the columns left and right of the picture and
    // the rows above and below it within the client area.
    int64_t barPixels = 0, barLit = 0;
    for (int y = top; y < top + ch - bottom; ++y)
        for (int x = 0; x < window->width; ++x) {
            bool inPicture = x >= g.offsetX && x < g.offsetX + g.displayW && y >= top + g.offsetY &&
                y < top + g.offsetY + g.displayH;
            if (inPicture)
                continue;
            const uint8_t* p = window->at(x, y);
            ++barPixels;
            barLit += p[0] > 8 || p[1] > 8 || p[2] > 8;
        }
    double mean = count ? double(total) / double(count) : 255.0;
    std::printf("picture: mean difference %.3f, %lld of %lld pixels off by more than 8; bars: %lld of %lld lit\n", mean,
        static_cast<long long>(off), static_cast<long long>(count), static_cast<long long>(barLit),
        static_cast<long long>(barPixels));
    bool ok = count > 0 && mean < 1.0 && off * 100 < count && barLit * 100 <= barPixels;
    std::puts(ok ? "match" : "MISMATCH");
    return ok ? 0 : 1;
}
