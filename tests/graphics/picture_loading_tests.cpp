// Picture loading through the script calls: resolution order, companions,
// difference pictures, the cache and its budget, sizes, unpacking, the
// picture key, and files that exist but cannot be decoded.
#include "graphics_fixture.h"

#include "data/data_lookup.h"

#include "graphics/own_picture_encoder.h"
#include "picture_files.h"
#include "runtime/object_file.h"

#include <filesystem>

using namespace quoril;
using namespace quoril::graphics;
using quoril::testing::GraphicsFixture;
using quoril::testing::PngSpec;

namespace {

constexpr uint32_t kCreateFile = 0x57EFA275;
constexpr uint32_t kCreateFilePlain = 0xDAD96289;
constexpr uint32_t kPicWidth = 0x539B07BC;
constexpr uint32_t kPicHeight = 0xCE94E6CA;
constexpr uint32_t kUnpack = 0x5EB974F7;
constexpr uint32_t kPicExists = 0xD3C06820;
constexpr uint32_t kPicKey = 0x7A7B6ED4;
constexpr uint32_t kCreate = 0x83D81F59;
constexpr uint32_t kAlphaPage = 0x70612DB5;

class PictureLoadingTest : public GraphicsFixture {
protected:
    PictureLoadingTest() { m_graphics.pictures().key().setTable(runtime::builtInScrambleKey()); }

    // A w x h RGB PNG filled with one colour (0x00BBGGRR); with `alpha` an
    // RGBA one whose alpha byte is `alpha` everywhere.
    void writePng(const std::string& name, int w, int h, uint32_t colour, int alpha = -1)
    {
        PngSpec recipe;
        recipe.width = w;
        recipe.height = h;
        recipe.colourType = alpha < 0 ? 2 : 6;
        for (int i = 0; i < w * h; ++i) {
            recipe.rows.insert(recipe.rows.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
            if (alpha >= 0)
                recipe.rows.push_back(uint8_t(alpha));
        }
        writeFile(name, quoril::testing::makePng(recipe));
    }
    void writeBmp24(const std::string& name, int w, int h, uint8_t value)
    {
        writeFile(name, quoril::testing::makeBmp(w, h, 24, std::vector<uint8_t>(size_t(w) * h * 3, value)));
    }
    void writeOwn(const std::string& name, const Page& page, const OwnEncodeOptions& options = {})
    {
        OwnEncodeResult e = encodeOwnPicture(page, options);
        ASSERT_FALSE(e.bytes.empty()) << e.error;
        writeFile(name, e.bytes);
    }
    // A scratch page outside the scripts' view.
    Page& scratch(int32_t w, int32_t h, bool is8bit, uint8_t fill)
    {
        Page& p = *m_scratch.create(w, h, is8bit);
        std::memset(p.bits, fill, p.byteCount());
        return p;
    }

    PageList m_scratch;
};

} // namespace

TEST_F(PictureLoadingTest, ResolutionOrderAndExtensionsInTheArgument)
{
    writePng("bg01.png", 3, 2, 0x0000FF);
    writeBmp24("bg01.bmp", 5, 5, 9);
    for (const char* name : {"bg01", "bg01.bmp", "cg\\bg01.bmp", "cg/bg01.jpg"}) {
        int32_t h = call(kCreateFile, {std::string(name)});
        ASSERT_NE(page(h), nullptr) << name;
        EXPECT_EQ(page(h)->width, 3) << name;
        EXPECT_EQ(pixelColour(*page(h), 0, 0), 0x0000FFu) << name;
        EXPECT_FALSE(page(h)->kept);
    }
    EXPECT_EQ(call(kPicExists, {std::string("bg01.rc8")}), 1);
    EXPECT_EQ(call(kPicExists, {std::string("nothing")}), 0);
    expectNoReport();
}

TEST_F(PictureLoadingTest, MissingPicturesGiveOnePixelPagesAfterTheReport)
{
    int32_t colour = call(kCreateFile, {std::string("missing.png")});
    expectReport("page_create_file : ファイル[missing]が存在しません");
    EXPECT_EQ(page(colour)->width, 1);
    EXPECT_FALSE(page(colour)->is8bit);
    int32_t alpha = call(kCreateFilePlain, {std::string("missing_")});
    expectReport("page_create_file : ファイル[missing_]が存在しません");
    EXPECT_TRUE(page(alpha)->is8bit);
}

TEST_F(PictureLoadingTest, CachedNamesKeepTheirExtensionAndPagesAreCopies)
{
    writePng("ev.png", 4, 4, 0x123456);
    int32_t first = call(kCreateFile, {std::string("ev")});
    std::filesystem::remove(dir() / "ev.png");
    // Found through the cache although the file is gone.
    EXPECT_EQ(call(kPicExists, {std::string("ev")}), 1);
    int32_t second = call(kCreateFile, {std::string("ev")});
    ASSERT_NE(first, second);
    EXPECT_EQ(quoril::testing::pixelHash(*page(first)), quoril::testing::pixelHash(*page(second)));
    std::memset(page(first)->bits, 0, page(first)->byteCount());
    int32_t third = call(kCreateFile, {std::string("ev")});
    EXPECT_EQ(pixelColour(*page(third), 3, 3), 0x123456u);
    EXPECT_EQ(pixelColour(*page(second), 3, 3), 0x123456u);
    PictureCacheStats stats = m_graphics.pictures().cache().stats();
    EXPECT_EQ(stats.entries, 1);
    EXPECT_EQ(stats.hitPercent, 66);
    EXPECT_EQ(stats.bytesInUse, uint64_t(12 * 4 + 628));
    expectNoReport();
}

TEST_F(PictureLoadingTest, ABudgetSmallerThanOnePictureKeepsNoEntry)
{
    m_graphics.pictures().cache().setBudget(100);
    writePng("big.png", 8, 8, 0xFF);
    int32_t h = call(kCreateFile, {std::string("big")});
    EXPECT_EQ(page(h)->width, 8);
    EXPECT_EQ(m_graphics.pictures().cache().stats().entries, 0);
    EXPECT_EQ(m_graphics.pictures().cache().stats().bytesInUse, 0u);

    // Least recently used goes first.
    m_graphics.pictures().cache().setBudget(2 * (24 * 8 + 628));
    writePng("a.png", 8, 8, 1);
    writePng("b.png", 8, 8, 2);
    writePng("c.png", 8, 8, 3);
    call(kCreateFile, {std::string("a")});
    call(kCreateFile, {std::string("b")});
    call(kCreateFile, {std::string("a")});
    call(kCreateFile, {std::string("c")});
    EXPECT_NE(m_graphics.pictures().cache().find("a"), nullptr);
    EXPECT_EQ(m_graphics.pictures().cache().find("b"), nullptr);
    EXPECT_NE(m_graphics.pictures().cache().find("C"), nullptr);
}

TEST_F(PictureLoadingTest, CompanionsExplicitAndImplicit)
{
    // PNG alpha channel without a file X_: the alpha becomes an owned page.
    writePng("chara.png", 4, 3, 0x00FF00, 200);
    int32_t h = call(kCreateFile, {std::string("chara")});
    Page* p = page(h);
    ASSERT_NE(p->alphaPage, nullptr);
    EXPECT_TRUE(p->ownsAlpha);
    EXPECT_TRUE(p->alphaPage->is8bit);
    EXPECT_EQ(p->alphaPage->bits[0], 55);
    EXPECT_EQ(call(kPicExists, {std::string("chara_")}), 1);
    // The form without companion leaves it off.
    int32_t plain = call(kCreateFilePlain, {std::string("chara")});
    EXPECT_EQ(page(plain)->alphaPage, nullptr);

    // A picture without alpha has no implicit companion.
    writePng("flat.png", 2, 2, 0);
    EXPECT_EQ(call(kPicExists, {std::string("flat_")}), 0);
    EXPECT_EQ(page(call(kCreateFile, {std::string("flat")}))->alphaPage, nullptr);

    // An explicit companion file of another format.
    writeBmp24("logo.bmp", 4, 2, 50);
    Page& mask = scratch(4, 2, true, 77);
    writeOwn("logo_.rc8", mask);
    int32_t logo = call(kCreateFile, {std::string("logo")});
    ASSERT_NE(page(logo)->alphaPage, nullptr);
    EXPECT_EQ(page(logo)->alphaPage->bits[0], 77);
    int32_t alphaHandle = call(kAlphaPage, {logo});
    call(0xC50DFD06, {logo});
    EXPECT_EQ(page(alphaHandle), nullptr);

    // A companion of the wrong size is not attached.
    writeBmp24("odd.bmp", 4, 2, 50);
    writeOwn("odd_.rc8", scratch(3, 2, true, 1));
    int32_t odd = call(kCreateFile, {std::string("odd")});
    EXPECT_EQ(page(odd)->alphaPage, nullptr);
    expectReport("page_create_file : ファイル[odd_.rc8]はαとして使えません");
}

TEST_F(PictureLoadingTest, DifferencePicturesTakeTheirBase)
{
    Page& base = scratch(4, 2, false, 0x30);
    writeOwn("base.rct", base);
    Page& diff = scratch(4, 2, false, 0x00);
    for (int x = 0; x < 4; ++x)
        diff.at(x, 0)[2] = 0xFF; // top row pure red
    writeOwn("diff.rct", diff, {"base.rct", nullptr, nullptr});
    int32_t h = call(kCreateFile, {std::string("diff")});
    EXPECT_EQ(pixelColour(*page(h), 0, 0), 0x303030u);
    EXPECT_EQ(pixelColour(*page(h), 0, 1), 0u);
    expectNoReport();

    // A base that is itself a difference picture.
    writeOwn("second.rct", diff, {"diff.rct", nullptr, nullptr});
    int32_t chained = call(kCreateFile, {std::string("second")});
    EXPECT_EQ(pixelColour(*page(chained), 2, 0), 0x303030u);

    // A missing base: the report, and the pure red stays.
    writeOwn("orphan.rct", diff, {"gone.rct", nullptr, nullptr});
    int32_t orphan = call(kCreateFile, {std::string("orphan")});
    expectReport("差分元画像[gone.rct]が存在しません");
    EXPECT_EQ(pixelColour(*page(orphan), 0, 0), 0x0000FFu);

    // A base that leads back to the picture itself ends with a report.
    writeOwn("loop.rct", diff, {"loop.rct", nullptr, nullptr});
    int32_t loop = call(kCreateFile, {std::string("loop")});
    expectReport("差分元画像[loop.rct]が自分自身を元にしています");
    EXPECT_EQ(pixelColour(*page(loop), 0, 0), 0x0000FFu);

    // An 8-bit base leaves the picture as it is.
    writeOwn("grey.rc8", scratch(4, 2, true, 5));
    writeOwn("ongrey.rct", diff, {"grey.rc8", nullptr, nullptr});
    EXPECT_EQ(pixelColour(*page(call(kCreateFile, {std::string("ongrey")})), 0, 0), 0x0000FFu);
    expectNoReport();
}

TEST_F(PictureLoadingTest, ScrambledPicturesNeedThePictureKey)
{
    PictureKey key;
    key.setTable(runtime::builtInScrambleKey());
    key.setKey("games");
    Page& art = scratch(6, 6, false, 0x21);
    writeOwn("secret.rct", art, {{}, nullptr, &key});
    EXPECT_EQ(pixelColour(*page(call(kCreateFilePlain, {std::string("secret")})), 1, 1), 0u);
    call(kPicKey, {std::string("games")});
    // The black picture is what the cache holds now; another name of the
    // same file decodes afresh.
    std::filesystem::copy_file(dir() / "secret.rct", dir() / "secret2.rct");
    EXPECT_EQ(pixelColour(*page(call(kCreateFilePlain, {std::string("secret2")})), 1, 1), 0x212121u);
    // An empty key changes nothing.
    call(kPicKey, {std::string("")});
    std::filesystem::copy_file(dir() / "secret.rct", dir() / "secret3.rct");
    EXPECT_EQ(pixelColour(*page(call(kCreateFilePlain, {std::string("secret3")})), 1, 1), 0x212121u);
    expectNoReport();
}

TEST_F(PictureLoadingTest, SizesWithoutDecodingAndInReleaseMode)
{
    writePng("p.png", 7, 3, 0);
    writeBmp24("b.bmp", 5, 9, 0);
    writeFile("j.jpg", quoril::testing::makeJpeg(8, 2, 1, std::vector<uint8_t>(16, 1), 90));
    writeOwn("t.rct", scratch(11, 4, false, 0));
    writeOwn("e.rc8", scratch(2, 13, true, 0));
    writePng("al.png", 6, 5, 0, 9);
    struct Case {
        const char* name;
        int32_t w, h;
    } cases[] = {{"p", 7, 3}, {"b.png", 5, 9}, {"j", 8, 2}, {"t", 11, 4}, {"e", 2, 13}, {"al_", 6, 5}};
    for (const Case& k : cases) {
        EXPECT_EQ(call(kPicWidth, {std::string(k.name)}), k.w) << k.name;
        EXPECT_EQ(call(kPicHeight, {std::string(k.name)}), k.h) << k.name;
    }
    expectNoReport();
    EXPECT_EQ(call(kPicWidth, {std::string("none")}), 1);
    expectReport("pic_len_x : ファイル[none]が存在しません");
    rt().setReleaseMode(true);
    EXPECT_EQ(call(kPicHeight, {std::string("none")}), 1);
    expectNoReport();
}

TEST_F(PictureLoadingTest, UnpackChecksFormatsAndUsesPalettesAndCompanions)
{
    Page& photo = scratch(3, 3, false, 0x40);
    writeOwn("photo.rct", photo);
    int32_t indexed = call(kCreate, {4, 4, 0});
    call(kUnpack, {indexed, std::string("photo")});
    expectReport("pic_unpack : ファイル[photo.rct]を8bitページに転送しています");
    EXPECT_EQ(page(indexed)->bits[0], 0);

    Page& icon = scratch(2, 2, true, 3);
    (*icon.palette)[3] = {1, 2, 3, 0};
    writeOwn("icon.rc8", icon);
    int32_t colour = call(kCreate, {4, 4});
    m_marks.marks.clear();
    call(kUnpack, {colour, std::string("icon"), 1, 2});
    EXPECT_EQ(pixelColour(*page(colour), 1, 2), 0x010203u);
    EXPECT_EQ(pixelColour(*page(colour), 2, 3), 0x010203u);
    EXPECT_EQ(pixelColour(*page(colour), 0, 0), 0u);
    ASSERT_EQ(m_marks.marks.size(), 1u);
    EXPECT_EQ(m_marks.marks[0].rect, (Rect {1, 2, 2, 2}));
    // Onto an 8-bit page the indices are copied, the palette is not.
    call(kUnpack, {indexed, std::string("icon"), 2, 2});
    EXPECT_EQ(page(indexed)->at(3, 3)[0], 3);
    EXPECT_EQ((*page(indexed)->palette)[3], (PaletteEntry {3, 3, 3, 0}));

    // With a companion: an alpha copy (alpha 128 blends the two).
    writeOwn("glass.rct", scratch(2, 1, false, 200));
    writeOwn("glass_.rc8", scratch(2, 1, true, 128));
    int32_t target = call(kCreate, {2, 1});
    std::memset(page(target)->bits, 10, 6);
    call(kUnpack, {target, std::string("glass")});
    EXPECT_EQ(page(target)->bits[0], (129 * 10 + 128 * 200) >> 8);

    // Clipped away entirely: nothing happens, nothing is marked.
    m_marks.marks.clear();
    call(kUnpack, {colour, std::string("icon"), 4, 0});
    EXPECT_TRUE(m_marks.marks.empty());
    call(kUnpack, {9999, std::string("icon")});
    expectReport("pic_unpack : ページが存在しません");
    call(kUnpack, {colour, std::string("nope")});
    expectReport("pic_unpack : ファイル[nope]が存在しません");
    expectNoReport();
}

TEST_F(PictureLoadingTest, FilesThatCannotBeDecodedGiveTheOnePixelPageAndAReport)
{
    writeFile("broken.png", std::vector<uint8_t> {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    int32_t png = call(kCreateFile, {std::string("broken")});
    expectReport("PNG エラー");
    EXPECT_EQ(page(png)->width, 1);
    writeFile("broken.rct", std::vector<uint8_t>(30, 0));
    writeFile("bad.bmp", std::vector<uint8_t> {'B', 'M', 1, 2});
    int32_t rct = call(kCreateFile, {std::string("broken.rct")});
    // broken.png still wins the resolution; the PNG box again.
    expectReport("PNG エラー");
    int32_t bmp = call(kCreateFile, {std::string("bad")});
    expectReport("page_create_file : ファイル[bad.bmp]を読み込めません");
    EXPECT_EQ(page(rct)->width, 1);
    EXPECT_EQ(page(bmp)->width, 1);
    writeFile("short.rc8", std::vector<uint8_t> {0x98, 0x5A, 0x92, 0x9A, '8', '_', '0', '0'});
    int32_t rc8 = call(kCreateFile, {std::string("short")});
    expectReport("page_create_file : ファイル[short.rc8]を読み込めません");
    EXPECT_EQ(page(rc8)->width, 1);
}

namespace {

// Counts the opens of each name, over a plain folder.
class CountingFiles final : public base::GameFiles {
public:
    explicit CountingFiles(base::GameFiles& inner) : m_inner(inner) {}
    std::unique_ptr<platform::InputFile> probe(std::string_view name) override
    {
        ++opens[std::string(name)];
        return m_inner.probe(name);
    }
    uint64_t lookupSize(std::string_view name) override { return m_inner.lookupSize(name); }
    std::optional<std::string> path(std::string_view name) override { return m_inner.path(name); }
    uint64_t time(std::string_view name) override { return m_inner.time(name); }
    int addSource(std::string_view name, bool stream) override { return m_inner.addSource(name, stream); }
    std::map<std::string, int> opens;

private:
    base::GameFiles& m_inner;
};

} // namespace

TEST_F(PictureLoadingTest, TheDecodersMemosReadEachFileOnce)
{
    writePng("chara.png", 5, 4, 0x102030, 100);
    writeBmp24("room.bmp", 6, 2, 7);
    CountingFiles counting(rt().files());
    PageList pages;
    PictureLoader loader(pages, counting, rt().errors());
    loader.cache().setBudget(0); // no cache: only the memos can spare a read

    // PNG: the size from the header, then the picture and its implicit
    // companion from one decode.
    ResolvedPicture chara = loader.resolve("chara");
    int32_t w = 0, h = 0;
    ASSERT_TRUE(loader.pictureSize(chara, w, h));
    EXPECT_EQ(w, 5);
    int headerReads = counting.opens["chara.png"];
    LoadedPicture colour = loader.load(chara);
    ResolvedPicture companion = loader.resolve("chara_");
    ASSERT_TRUE(companion.found);
    LoadedPicture alpha = loader.load(companion);
    ASSERT_NE(colour.page, nullptr);
    ASSERT_NE(alpha.page, nullptr);
    EXPECT_TRUE(alpha.page->is8bit);
    EXPECT_EQ(alpha.page->bits[0], 155);
    EXPECT_EQ(counting.opens["chara.png"], headerReads + 1);

    // BMP: the size query decodes, and the load takes that decode.
    ResolvedPicture room = loader.resolve("room");
    ASSERT_TRUE(loader.pictureSize(room, w, h));
    EXPECT_EQ(h, 2);
    LoadedPicture bmp = loader.load(room);
    ASSERT_NE(bmp.page, nullptr);
    EXPECT_EQ(counting.opens["room.bmp"], 1);
    // Each load still hands out a page of its own.
    LoadedPicture again = loader.load(room);
    EXPECT_NE(again.page, bmp.page);
    EXPECT_EQ(counting.opens["room.bmp"], 1);
}

// A picture that lies in a voice or stream folder loads with the bytes of
// the file opened, though the lookup's size skips those folders for names
// that are not sound files.
TEST_F(PictureLoadingTest, PicturesInStreamFoldersLoadWhole)
{
    std::filesystem::create_directories(dir() / "voice");
    writePng("voice/face.png", 7, 3, 0x00FF00, 200);
    data::DataLookup lookup(host().files(), rt().errors());
    lookup.SetBaseFolder(dir().string());
    ASSERT_EQ(lookup.AddDataSource("voice", true), data::kKindFolder);
    ASSERT_EQ(lookup.Ffsize("face.png"), 0u) << "the lookup's size hides the file";
    PageList pages;
    PictureLoader loader(pages, lookup, rt().errors());
    ResolvedPicture face = loader.resolve("face");
    ASSERT_TRUE(face.found);
    LoadedPicture colour = loader.load(face);
    ASSERT_NE(colour.page, nullptr);
    EXPECT_EQ(colour.page->width, 7);
    EXPECT_EQ(pixelColour(*colour.page, 6, 2), 0x00FF00u);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(loader.pictureSize(face, w, h));
    EXPECT_EQ(h, 3);
    expectNoReport();
}
