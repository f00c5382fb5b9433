// Text: a cached glyph beside one drawn fresh through FreeType, one message
// line laid out and drawn from the cache beside the bare mask blend of its
// area, and loading a glyph cache file beside reading its bytes at once.
#include "base/reports.h"
#include "data/folder_files.h"
#include "graphics/blend_kernels.h"
#include "graphics/graphics.h"
#include "platform/posix/posix_file_system.h"
#include "text/font_system.h"
#include "text/glyph_cache.h"
#include "text/line_breaker.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quoril;

// Times single glyphs, a whole line and cache file loading against one shared Setup, which setup()
// builds on first use. The benchmarks that draw from the cache call prepareCache first, which
// selects a cache and draws the line once, and then take a FontState from cachedState. LineDraw,
// MaskBlend, CacheLoad and CacheRead each hold one operation as a callable, so the registered
// benchmarks and the paired ratios in main time the same code. SilentReports answers no to retries
// and drops messages, so nothing waits for a user.
class SilentReports final : public base::Reports {
public:
    bool askRetry(std::string_view) override { return false; }
    void reportError(std::string_view) override {}
    void reportNotice(std::string_view) override {}
    void reportFatal(std::string_view, int) override {}
};

// Each character takes two bytes in the line and 20 pixels on the page, so 40 of them are 80 bytes
// and 800 pixels, within the 1024-pixel page.
constexpr int kLineChars = 40;
constexpr int kCacheGlyphs = 7000;

// One text subsystem on a temporary folder with an 1024 x 64 page.
struct Setup {
    // Members are initialised in declaration order, and each of gameFiles and graphics is handed
    // members declared above it, so the order must stay.
    fs::path dir = fs::temp_directory_path() / ("quoril-text-bench-" + std::to_string(::getpid()));
    platform::PosixFileSystem files;
    data::FolderFiles gameFiles {files, dir.string()};
    SilentReports reports;
    graphics::Graphics graphics {gameFiles, reports};
    base::DefaultSettings settings;
    graphics::Page* page = nullptr;
    // Created late, in the constructor body, because the services it is given refer to the page.
    std::unique_ptr<text::FontSystem> fonts;
    std::string line; // 40 full-width characters
    std::string cacheFile;

    Setup()
    {
        fs::create_directories(dir);
        page = graphics.pages().create(1024, 64, false);
        // The callbacks capture this, so the Setup must stay at one address while the font system
        // lives; the static in setup() ensures that.
        text::TextServices services {
            graphics, files, gameFiles, settings, [this] { return (dir / "savedata").string(); },
            [this] { return page->handle; }, [] { return false; }, [](std::string_view) {},
        };
        fonts = std::make_unique<text::FontSystem>(services);
        // Settings off: no cache file is written at the end.
        const std::string_view kana = text::prerenderCharacters().substr(2 * 240);
        line = std::string(kana.substr(0, 2 * kLineChars));
        writeCacheFile();
    }
    ~Setup()
    {
        // The font system goes first, while the folder and the members it was given still exist.
        // The error_code overload below then keeps a failed removal from throwing out of the
        // destructor.
        fonts.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A 24-pixel cache of 7,000 glyphs, about 4 MB.
    void writeCacheFile()
    {
        text::GlyphCache c;
        // The face and both sizes must equal those CacheLoad passes to load.
        c.reset("bench", 48, 96);
        std::vector<uint8_t> rows(24 * 24, 128);
        // Keys are plain consecutive numbers from 0x8140 to 0x9C97 (0x8140 + 6999), all distinct
        // and within 16 bits.
        for (int k = 0; k < kCacheGlyphs; ++k)
            c.store(static_cast<uint16_t>(0x8140 + k), 24, rows);
        cacheFile = (dir / "fc_bench_048x096.fcd").string();
        files.writeFileAtomic(cacheFile, c.fileBytes(), false);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Needs the cache selected beforehand, since updateCacheUsable is applied to the state here and
// not again later.
text::FontState cachedState()
{
    Setup& s = setup();
    text::FontState st = text::FontState::defaults();
    st.page = s.page->handle;
    s.fonts->updateCacheUsable(st);
    return st;
}

// Selects the cache at most once, then draws the whole line so its glyphs are already stored when
// timing starts. Later calls return at once, so each user may call it.
void prepareCache()
{
    Setup& s = setup();
    if (s.fonts->cache().selected())
        return;
    s.fonts->selectCache(text::FontState::defaults().face, 20, 10);
    text::FontState st = cachedState();
    s.fonts->RenderText(st, *s.page, s.line);
}

void CachedGlyph(benchmark::State& state)
{
    prepareCache();
    text::FontState st = cachedState();
    text::TextRenderer& r = setup().fonts->renderer();
    const std::string ch = setup().line.substr(0, 2);
    text::RenderOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.renderMask(st, ch, options, 20));
}

// The font is selected once outside the loop, so only the drawing is timed.
void FreshGlyph(benchmark::State& state)
{
    text::TextRenderer& r = setup().fonts->renderer();
    text::FontState st = text::FontState::defaults();
    r.selectFont(st, 4);
    const std::string ch = setup().line.substr(0, 2);
    // The first byte becomes the low half: bytes 0x82 0xA0 give 0xA082. Without the casts to
    // uint8_t, a signed char of 0x82 would extend its sign and set all the upper bits.
    const uint16_t key = static_cast<uint16_t>(static_cast<uint8_t>(ch[0]) | static_cast<uint8_t>(ch[1]) << 8);
    uint8_t out[20 * 20];
    for (auto _ : state) {
        r.drawReduced(key, 20, 20, false, out, 20, 20);
        benchmark::DoNotOptimize(out[0]);
    }
}

// One line of 40 characters broken by the rules and drawn from the cache.
struct LineDraw {
    Setup& s = setup();
    text::FontState st = cachedState();
    text::KinsokuTable start {text::KinsokuTable::defaultLineStart()};
    text::KinsokuTable end {text::KinsokuTable::defaultLineEnd()};
    text::LineRules rules;
    LineDraw()
    {
        // The rules point into this same object, so a copied LineDraw would still refer to the
        // tables of the original.
        rules.lineStart = &start;
        rules.lineEnd = &end;
    }
    int operator()()
    {
        auto advanceOf = [&](std::string_view ch) { return s.fonts->renderer().layoutAdvance(st, ch, 4); };
        text::LineBreak br = text::breakLine({s.line, 1000, 10, 0, false}, rules, advanceOf);
        // Only the bytes the line breaker kept are drawn, so layout and drawing are both part of
        // the measured cost.
        return s.fonts->RenderText(st, *s.page, std::string_view(s.line).substr(0, br.bytes));
    }
};

// The blend kernel alone over the line's area.
struct MaskBlend {
    Setup& s = setup();
    const graphics::Rect area {0, 0, kLineChars * 20, 20};
    // Draws the line once so that the renderer's mask holds it; operator() then blends that mask
    // without any text work.
    MaskBlend()
    {
        text::FontState st = cachedState();
        s.fonts->RenderText(st, *s.page, s.line);
    }
    void operator()() { graphics::maskFill(s.fonts->renderer().mask().page(), area, *s.page, area, 0xFFFFFF); }
};

// Opening and loading the cache file, and opening it and reading its bytes
// at once.
struct CacheLoad {
    Setup& s = setup();
    // The size is looked up once at construction, and the cache object is reused between calls, so
    // neither cost enters the timing.
    const uint64_t size = fs::file_size(s.cacheFile);
    std::unique_ptr<text::GlyphCache> cache = std::make_unique<text::GlyphCache>();
    text::GlyphCache::LoadResult operator()()
    {
        auto file = s.files.openRead(s.cacheFile);
        return cache->load(*file, size, "bench", 48, 96);
    }
};
struct CacheRead {
    Setup& s = setup();
    const uint64_t size = fs::file_size(s.cacheFile);
    size_t operator()()
    {
        auto file = s.files.openRead(s.cacheFile);
        // The buffer is left uninitialised, because zeroing about 4 MB would be counted as reading
        // time.
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
        return file->read(std::span(bytes.get(), size));
    }
};

void CachedLine(benchmark::State& state)
{
    prepareCache();
    // Must follow prepareCache, as its state is computed during construction.
    LineDraw draw;
    for (auto _ : state)
        benchmark::DoNotOptimize(draw());
}

void BareMaskBlend(benchmark::State& state)
{
    prepareCache();
    MaskBlend blend;
    for (auto _ : state) {
        blend();
        // The blend returns nothing, so this makes its writes to the page count as observed and
        // keeps them from being optimised away.
        benchmark::ClobberMemory();
    }
}

void LoadCacheFile(benchmark::State& state)
{
    CacheLoad load;
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
}

void ReadCacheBytes(benchmark::State& state)
{
    CacheRead read;
    for (auto _ : state)
        benchmark::DoNotOptimize(read());
}

BENCHMARK(CachedGlyph);
BENCHMARK(FreshGlyph);
BENCHMARK(CachedLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareMaskBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadCacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCacheBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the folder, page and cache file before any benchmark runs, so none of them pays for
    // it.
    setup();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The strings are the registered function names and must follow any renaming.
    reporter.printRatio("FreshGlyph", "CachedGlyph", "fresh FreeType glyph / cached glyph (goal >= 50x)");
    // The two ratios near 1 are taken in turns (the median of 15), so that
    // a busy moment of the machine falls on both sides alike.
    prepareCache();
    // The prepareCache call above is needed even after the benchmarks, since a filter on the
    // command line may have skipped those that select the cache.
    LineDraw draw;
    MaskBlend blend;
    std::printf("40-character line from the cache / bare mask blend (goal <= 2x): %.2fx\n",
        bench::ratioInTurns(draw, blend, 15, 2000));
    CacheLoad load;
    CacheRead read;
    std::printf("load a 7,000-glyph cache / one read of its bytes (goal <= 1.2x): %.2fx\n",
        bench::ratioInTurns(load, read, 15, 40));
    benchmark::Shutdown();
    return 0;
}
