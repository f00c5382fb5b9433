// Graphics hot paths beside their peers: the alpha copy and the
// translucent copy of a 1280x720 rectangle against pixman compositing the
// same pixels through an a8 mask and against memcpy of the same bytes; and
// picture loading against a bare libpng decode of the same file, with the
// ".rct" decode of the same picture beside it.
#include "base/reports.h"
#include "data/folder_files.h"
#include "graphics/blend_kernels.h"
#include "graphics/blend_rows.h"
#include "graphics/own_picture_decoder.h"
#include "graphics/own_picture_encoder.h"
#include "graphics/picture_loader.h"
#include "graphics/png_writer.h"
#include "platform/posix/posix_file_system.h"

#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using namespace quoril;
using namespace quoril::graphics;
using Clock = std::chrono::steady_clock;

// Both benchmarks share this size, so the pages, the pixman images, the rectangle and the printed
// rates describe the same 921,600 pixels.
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr double kPixels = double(kWidth) * kHeight;

// The fastest of `repeats` runs after one warm-up, in seconds.
double timeBest(int repeats, const std::function<void()>& work)
{
    // This untimed run pays for cold caches and first page touches. The work therefore runs
    // repeats + 1 times, 31 for a repeat count of 30, and must be fit to run again on its own
    // output.
    work();
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The last column is peer time over own time, so above 1 means faster than the peer. For example
// 0.5 ms against a peer's 1 ms prints 1843 Mpixel/s and 2.00x. A peerSeconds of 0 leaves the
// column out.
void row(const char* name, double seconds, double pixels, double peerSeconds, const char* peer)
{
    std::printf("%-44s %8.3f ms %8.0f Mpixel/s", name, seconds * 1e3, pixels / seconds / 1e6);
    if (peerSeconds > 0)
        std::printf("   %5.2fx %s", peerSeconds / seconds, peer);
    std::printf("\n");
}

void fillRandom(uint8_t* p, size_t n, std::mt19937& random)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(random());
}

// A sprite-like alpha: mostly opaque inside, transparent outside, a soft
// edge between, and some noise so no branch is always taken.
void fillAlpha(Page& alpha, std::mt19937& random)
{
    for (int32_t y = 0; y < alpha.height; ++y) {
        uint8_t* a = alpha.row(y);
        for (int32_t x = 0; x < alpha.width; ++x) {
            // Distances are scaled to the half width and half height, so the centre is 0, each
            // side is about 1 and the contours are ellipses on a page that is not square.
            double dx = (x - alpha.width / 2.0) / (alpha.width / 2.0), dy = (y - alpha.height / 2.0) / (alpha.height / 2.0);
            double r = std::sqrt(dx * dx + dy * dy);
            // Here 0 is opaque and 255 transparent. A radius of 0.75 lies halfway through the edge
            // and gives 0.15 / 0.3 * 255, cut to 127.
            int v = r < 0.6 ? 0 : r > 0.9 ? 255 : int((r - 0.6) / 0.3 * 255);
            // The noise is -4 to +4. Without the clamp an opaque 0 could go negative and wrap to
            // nearly transparent in the byte below.
            v = std::clamp(v + int(random() % 9) - 4, 0, 255);
            a[x] = static_cast<uint8_t>(v);
        }
    }
}

void blendBenchmarks()
{
    // The fixed seed gives every run of the program the same pixels and alpha, so timings from
    // separate runs can be compared.
    std::mt19937 random(7);
    PageList pages;
    Page& src = *pages.create(kWidth, kHeight, false);
    Page& dst = *pages.create(kWidth, kHeight, false);
    src.alphaPage = pages.create(kWidth, kHeight, true);
    fillRandom(src.bits, src.byteCount(), random);
    fillRandom(dst.bits, dst.byteCount(), random);
    fillAlpha(*src.alphaPage, random);
    // The snapshot has to be taken before the first composite, because everything timed below
    // writes into dst.
    std::vector<uint8_t> original(dst.bits, dst.bits + dst.byteCount());
    const Rect r {0, 0, kWidth, kHeight};

    // pixman over the same memory: 24-bit r8g8b8 and the 32-bit path, both
    // through an a8 mask (pixman's alpha runs the other way, which costs
    // nothing).
    std::vector<uint32_t> src32(size_t(kWidth) * kHeight), dst32(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < src32.size(); ++i) {
        // The source's own alpha is forced to opaque, which leaves the mask alone to decide the
        // coverage, as in the 24-bit case.
        src32[i] = random() | 0xFF000000u;
        dst32[i] = random();
    }
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight), flatMask(size_t(kWidth) * kHeight, 128);
    // The mask is packed with no padding, so its stride is kWidth. A page value of 0 becomes 255
    // here and a value of 4 becomes 251.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            mask[size_t(y) * kWidth + x] = uint8_t(255 - src.alphaPage->row(y)[x]);
    // pixman wraps the caller's memory and does not copy it, so the pages and vectors must outlive
    // the images. Strides are in bytes and must be multiples of four, which the mask's 1280 is.
    auto image = [](pixman_format_code_t f, void* bits, int stride) {
        return pixman_image_create_bits(f, kWidth, kHeight, static_cast<uint32_t*>(bits), stride);
    };
    pixman_image_t* pSrc24 = image(PIXMAN_r8g8b8, src.bits, src.stride);
    pixman_image_t* pDst24 = image(PIXMAN_r8g8b8, dst.bits, dst.stride);
    pixman_image_t* pSrc32 = image(PIXMAN_a8r8g8b8, src32.data(), kWidth * 4);
    pixman_image_t* pDst32 = image(PIXMAN_x8r8g8b8, dst32.data(), kWidth * 4);
    pixman_image_t* pMask = image(PIXMAN_a8, mask.data(), kWidth);
    pixman_image_t* pFlat = image(PIXMAN_a8, flatMask.data(), kWidth);
    auto composite = [&](pixman_image_t* s, pixman_image_t* m, pixman_image_t* d) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    };
    // Called between measurements, not between the runs inside one, so successive runs of a blend
    // build on their own result.
    auto restore = [&] { std::memcpy(dst.bits, original.data(), original.size()); };

    const int repeats = 30;
    double pixman24 = timeBest(repeats, [&] { composite(pSrc24, pMask, pDst24); });
    double pixman32 = timeBest(repeats, [&] { composite(pSrc32, pMask, pDst32); });
    double pixmanFlat24 = timeBest(repeats, [&] { composite(pSrc24, pFlat, pDst24); });
    // This leaves dst equal to src. Without the restore that follows, the alpha copy would blend
    // the source onto itself.
    double copy = timeBest(repeats, [&] { std::memcpy(dst.bits, src.bits, src.byteCount()); });
    restore();
    double alpha = timeBest(repeats, [&] { alphaCopy(src, r, dst, r, 0); });
    restore();
    double translucent = timeBest(repeats, [&] { translucentCopy(src, r, dst, r, 128); });
    restore();
    double fill = timeBest(repeats, [&] { maskFill(*src.alphaPage, r, dst, r, 0x3060C0); });
    // These are the channel values 0xC0, 0x60 and 0x30 of the maskFill colour, moved to the high
    // byte because pixman takes 16 bits per channel. Full alpha again leaves the coverage to the
    // mask.
    pixman_color_t solidColour {0xC000, 0x6000, 0x3000, 0xFFFF};
    pixman_image_t* pSolid = pixman_image_create_solid_fill(&solidColour);
    double pixmanSolid = timeBest(repeats, [&] { composite(pSolid, pMask, pDst24); });
    pixman_image_unref(pSolid);

    std::printf("1280x720, 24-bit pages (%zu bytes), best of %d\n", src.byteCount(), repeats);
    row("memcpy of the same bytes", copy, kPixels, 0, "");
    row("pixman OVER r8g8b8 + a8 mask", pixman24, kPixels, 0, "");
    row("pixman OVER a8r8g8b8 + a8 mask -> x8r8g8b8", pixman32, kPixels, 0, "");
    row("pixman OVER r8g8b8 + uniform a8 mask", pixmanFlat24, kPixels, 0, "");
    row("alpha copy (best level)", alpha, kPixels, pixman24, "pixman 24-bit");
    // The two figures run in opposite directions: the first is a speedup, where higher is better,
    // the second a cost, where lower is better. With alpha at 0.6 ms, pixman at 1.2 ms and memcpy
    // at 0.2 ms they are 2.00x and 3.00x.
    std::printf("%-44s %8s    %5.2fx pixman 32-bit, %.2fx memcpy time\n", "", "", pixman32 / alpha, alpha / copy);
    row("translucent copy t=128 (best level)", translucent, kPixels, pixmanFlat24, "pixman 24-bit uniform mask");
    std::printf("%-44s %8s    %.2fx memcpy time\n", "", "", translucent / copy);
    row("pixman OVER solid colour + a8 mask", pixmanSolid, kPixels, 0, "");
    row("mask fill (text colour through a mask)", fill, kPixels, pixmanSolid, "pixman solid + a8 mask");

    // Each level of the row kernels on the same rows.
    for (KernelLevel level : {KernelLevel::Scalar, KernelLevel::Sse2, KernelLevel::Avx2}) {
        // A level without a kernel table is skipped and simply has no rows in the output.
        const RowKernels* k = rowKernelsFor(level);
        if (!k)
            continue;
        const char* name = level == KernelLevel::Scalar ? "scalar" : level == KernelLevel::Sse2 ? "SSE2" : "AVX2";
        restore();
        // The kernels are called directly, row by row, so these times leave out whatever alphaCopy
        // does around its rows. Going through row() respects the stride of each page.
        double a = timeBest(repeats, [&] {
            for (int32_t y = 0; y < kHeight; ++y)
                k->alphaRow24(src.row(y), src.alphaPage->row(y), dst.row(y), kWidth, 0);
        });
        restore();
        // The count here is in bytes, 1280 * 3 = 3840, whereas alphaRow24 above takes it in
        // pixels.
        double t = timeBest(repeats, [&] {
            for (int32_t y = 0; y < kHeight; ++y)
                k->translucentRow(src.row(y), dst.row(y), size_t(kWidth) * 3, 128);
        });
        char label[64];
        std::snprintf(label, sizeof label, "  alpha rows, %s", name);
        row(label, a, kPixels, pixman24, "pixman 24-bit");
        std::snprintf(label, sizeof label, "  translucent rows, %s", name);
        row(label, t, kPixels, pixmanFlat24, "pixman 24-bit uniform mask");
    }
    // The images go before the vectors and pages whose memory they borrow.
    for (pixman_image_t* i : {pSrc24, pDst24, pSrc32, pDst32, pMask, pFlat})
        pixman_image_unref(i);
}

// One object serves as both the loader's reports and its script error sink. Declining every retry
// keeps a failed read from being attempted again by request.
class SilentReports final : public base::Reports, public ScriptErrors {
public:
    bool askRetry(std::string_view) override { return false; }
    void reportError(std::string_view) override {}
    void reportNotice(std::string_view) override {}
    void reportFatal(std::string_view, int) override {}
    void scriptError(std::string_view) override {}
};

// A picture as games have them: smooth gradients, flat shapes, a noisy
// textured band.
void paintScene(Page& p, std::mt19937& random)
{
    for (int32_t y = 0; y < p.height; ++y) {
        uint8_t* px = p.row(y);
        for (int32_t x = 0; x < p.width; ++x, px += 3) {
            // Bytes are stored blue, green, red. The integer division keeps the gradient in range:
            // x = 640 gives 127 and the last column 254.
            px[0] = uint8_t(x * 255 / p.width);
            px[1] = uint8_t(y * 255 / p.height);
            px[2] = uint8_t(128 + (x + y) % 64);
            // Cells of 160x120 pixels form 8 columns and 6 rows, and those whose column plus row
            // divides by 3 become flat grey, from 40 in column 0 to 180 in column 7.
            if ((x / 160 + y / 120) % 3 == 0)
                px[0] = px[1] = px[2] = uint8_t(40 + (x / 160) * 20);
            // The noise comes after the flat cells so that it covers them too. Green is at most
            // 212 in these rows, so adding up to 23 cannot wrap.
            if (y > 500 && y < 600)
                px[1] = uint8_t(px[1] + random() % 24);
        }
    }
}

// A read cursor over borrowed bytes: at is the offset of the next unread one, advanced by libpng's
// read callback.
struct PngRead {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

// The peer: libpng alone, from memory, into the same rows, with the same
// blue-green-red transformation.
void bareLibpngDecode(std::span<const uint8_t> file, Page& into)
{
    PngRead in {file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The lambda captures nothing, so it converts to the C callback libpng expects, and its state
    // arrives through the io pointer. That makes it necessary for the cursor to live until the
    // read struct is destroyed.
    png_set_read_fn(png, &in, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<PngRead*>(png_get_io_ptr(p));
        std::memcpy(out, r->bytes.data() + r->at, n);
        r->at += n;
    });
    png_read_info(png, info);
    // The transformation must be requested before png_read_update_info, which puts it into effect
    // for the rows read afterwards.
    png_set_bgr(png);
    png_read_update_info(png, info);
    // libpng gets pointers straight into the page and decodes without an intermediate copy. The
    // page must therefore match the file's size and its three bytes per pixel.
    std::vector<png_bytep> rows(into.height);
    for (int32_t y = 0; y < into.height; ++y)
        rows[y] = into.row(y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void loadingBenchmarks()
{
    std::mt19937 random(3);
    PageList pages;
    Page& scene = *pages.create(kWidth, kHeight, false);
    paintScene(scene, random);
    std::vector<uint8_t> png = encodePng(scene);
    OwnEncodeResult rct = encodeOwnPicture(scene);

    // The process id in the name keeps benchmarks running at the same time out of each other's
    // folders.
    std::string dir = (std::filesystem::temp_directory_path() / ("quoril-gfx-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    // Both names hold identical bytes, so alternating between them does not change the decoding
    // work. Each temporary stream closes at the end of its statement, before anything is loaded.
    for (const char* name : {"/a.png", "/b.png"})
        std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    platform::PosixFileSystem files;
    data::FolderFiles folder(files, dir);
    SilentReports reports;
    PictureLoader loader(pages, folder, reports);
    loader.setScriptErrors(&reports);
    // No cache, and two names in turn, so every load reads and decodes.
    loader.cache().setBudget(0);
    // Names are resolved once, outside the timed part, so the figure covers load and not the
    // lookup.
    ResolvedPicture a = loader.resolve("a"), b = loader.resolve("b");

    const int repeats = 15;
    // The page can start uncleared because each decode overwrites all of its rows.
    Page& target = *pages.createUncleared(kWidth, kHeight, false);
    double bare = timeBest(repeats, [&] { bareLibpngDecode(png, target); });
    bool flip = false;
    double loaded = timeBest(repeats, [&] {
        // The flag turns true first, so the warm-up loads a, the first timed run b, and so on in
        // turn.
        LoadedPicture p = loader.load((flip = !flip) ? a : b);
        // Releasing inside the timed work keeps pages from piling up over the runs and counts the
        // page's whole life in the loader's time.
        pages.release(p.page, true);
    });
    PictureKey key;
    // This decodes from memory like the bare libpng run, while the loader's time above also
    // includes reading the file.
    double own = timeBest(repeats, [&] {
        OwnDecodeResult d = decodeOwnPicture(rct.bytes, OwnKind::TrueColour, pages, key);
        pages.release(d.page, true);
    });
    std::printf("\n1280x720 picture: PNG %zu bytes, .rct %zu bytes, best of %d\n", png.size(), rct.bytes.size(), repeats);
    row("bare libpng decode (peer)", bare, kPixels, 0, "");
    std::printf("%-44s %8.3f ms %8.0f Mpixel/s   %5.2fx the bare decode's time (goal <= 1.1x)\n",
        "PNG load through the picture loader", loaded * 1e3, kPixels / loaded / 1e6, loaded / bare);
    // This ratio is bare time over own time, a speedup, the reverse of the time ratio printed for
    // the loader.
    std::printf("%-44s %8.3f ms %8.0f Mpixel/s   %5.2fx faster than the bare PNG decode (goal >= 3x)\n",
        ".rct decode of the same picture", own * 1e3, kPixels / own / 1e6, bare / own);
    std::filesystem::remove_all(dir);
}

} // namespace

int main()
{
    blendBenchmarks();
    loadingBenchmarks();
    return 0;
}
