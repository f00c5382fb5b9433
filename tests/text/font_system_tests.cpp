// Fonts on pages: RenderText with its decoration passes, fontout, the glyph
// cache files (save, reload, damage, the write switch), the pre-render and
// font files.
#include "data/data_lookup.h"
#include "text/font_system.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quoril::text {
namespace {

using testing::sj;

class FontSystemTest : public ::testing::Test {
protected:
    FontSystem& fonts() { return fx.text().fonts(); }
    std::filesystem::path cacheFile(const char* prefix = "fc_")
    {
        return fx.saveFolder() / (std::string(prefix) + "ＭＳ ゴシック_040x080.fcd");
    }
    // Selects the cache for the default face at 20 x 10 and draws a text
    // with a pen that may use it.
    void drawWithCache(std::string_view utf8)
    {
        fonts().selectCache(FontState::defaults().face, 20, 10);
        FontState& pen = fonts().pen();
        fonts().updateCacheUsable(pen);
        ASSERT_EQ(pen.cacheUsable, 1);
        fonts().RenderText(pen, fx.front(), sj(utf8));
    }

    testing::TextFixture fx;
};

TEST_F(FontSystemTest, DecorationsDrawAroundTheText)
{
    // Where the glyph's own ink begins, drawn in white without decoration.
    FontState white = FontState::defaults();
    white.x = white.y = 10;
    fonts().RenderText(white, fx.front(), sj("田"));
    int glyphLeft = 0;
    while (glyphLeft < 640 && testing::inkPixels(fx.front(), glyphLeft, 0, 1, 100) == 0)
        ++glyphLeft;
    ASSERT_GT(glyphLeft, 10);

    struct Case {
        int32_t decoration;
        int extraWidth, extraHeight;
        bool inkLeftOfGlyph; // an outline reaches left of the glyph, a shadow does not
    };
    const Case cases[] = {
        {-1, 0, 0, false},
        {0x00FF0000, 3, 1, false}, // drop shadow in blue
        {0x01FF0000, 3, 1, true},  // outline
        {0x06FF0000, 5, 2, true},  // shadow and outline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoration);
        std::fill_n(fx.front().bits, fx.front().byteCount(), 0);
        FontState s = FontState::defaults();
        s.colour = 0x000000;
        s.decoration = c.decoration;
        s.x = 10;
        s.y = 10;
        graphics::Rect drawn;
        const int advance = fonts().RenderText(s, fx.front(), sj("田"), &drawn);
        EXPECT_EQ(advance, 20);
        EXPECT_EQ(drawn, (graphics::Rect {10, 10, 20 + c.extraWidth, 20 + c.extraHeight}));
        // Black text on a black page: only the decoration shows.
        EXPECT_EQ(testing::inkPixels(fx.front(), 0, 0, 100, 100) > 0, c.decoration != -1);
        EXPECT_EQ(testing::inkPixels(fx.front(), 0, 0, glyphLeft, 100) > 0, c.inkLeftOfGlyph);
        if (c.decoration != -1) {
            const uint8_t* p = nullptr;
            for (int y = 0; y < 100 && !p; ++y)
                for (int x = 0; x < 100 && !p; ++x)
                    if (fx.front().at(x, y)[0] | fx.front().at(x, y)[1] | fx.front().at(x, y)[2])
                        p = fx.front().at(x, y);
            ASSERT_NE(p, nullptr);
            EXPECT_GT(p[0], 0) << "blue";
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
        }
    }
}

TEST_F(FontSystemTest, InkMakesAnAlphaPageOpaque)
{
    graphics::Page* page = fx.graphics().pages().create(100, 40, false);
    page->alphaPage = fx.graphics().pages().create(100, 40, true);
    std::fill_n(page->alphaPage->bits, page->alphaPage->byteCount(), 255);
    FontState s = FontState::defaults();
    fonts().RenderText(s, *page, sj("田"));
    int opaque = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            opaque += page->alphaPage->row(y)[x] == 0;
    EXPECT_GT(opaque, 20);
    EXPECT_EQ(page->alphaPage->row(30)[90], 255);
}

TEST_F(FontSystemTest, FontoutAlignsInItsBoxAndAdvancesThePen)
{
    FontState& pen = fonts().pen();
    EXPECT_EQ(pen.page, fx.front().handle);
    struct Case {
        int align;
        int x; // where the text starts
    };
    for (Case c : {Case {-1, 0}, Case {-2, 60}, Case {0, 30}}) {
        SCOPED_TRACE(c.align);
        std::fill_n(fx.front().bits, fx.front().byteCount(), 0);
        pen.x = 0;
        pen.y = 0;
        ASSERT_TRUE(fonts().fontout(sj("田田"), true, 100, 40, c.align));
        EXPECT_EQ(pen.x, c.x + 40);
        EXPECT_EQ(pen.y, 0) << "the pen's y comes back";
        EXPECT_EQ(testing::inkPixels(fx.front(), 0, 0, c.x, 40), 0);
        EXPECT_GT(testing::inkPixels(fx.front(), c.x, 10, 40, 20), 0) << "centred vertically";
        EXPECT_EQ(testing::inkPixels(fx.front(), 0, 0, 100, 9), 0);
    }
    pen.page = 12345;
    EXPECT_FALSE(fonts().fontout(sj("田"), false, 0, 0, 0));
}

TEST_F(FontSystemTest, TheCacheIsSavedAndLoadedAgain)
{
    drawWithCache("漢字");
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
    // Selecting it again saves it and loads it back.
    fonts().selectCache(FontState::defaults().face, 20, 10);
    ASSERT_TRUE(std::filesystem::exists(cacheFile()));
    EXPECT_EQ(fonts().cache().glyphCount(), 2);
    EXPECT_FALSE(fonts().cache().changed());
    // A new run finds the file.
    fx.restart();
    fonts().selectCache(FontState::defaults().face, 20, 10);
    EXPECT_EQ(fonts().cache().glyphCount(), 2);
    EXPECT_TRUE(fx.log.empty());
}

TEST_F(FontSystemTest, ADamagedCacheFileIsReportedAndBuiltAgain)
{
    drawWithCache("漢字");
    fonts().selectCache("", 0, 0);
    ASSERT_TRUE(std::filesystem::exists(cacheFile()));
    std::filesystem::resize_file(cacheFile(), 1000);
    fx.restart();
    drawWithCache("仮名");
    ASSERT_EQ(fx.log.size(), 1u);
    EXPECT_NE(fx.log[0].find("cut short"), std::string::npos) << fx.log[0];
    EXPECT_EQ(fonts().cache().glyphCount(), 2);
    fx.restart(); // the end of the run writes the rebuilt file
    fonts().selectCache(FontState::defaults().face, 20, 10);
    EXPECT_EQ(fonts().cache().glyphCount(), 2);
    EXPECT_TRUE(fonts().cache().glyph(testing::sj("仮")[0] & 0xFF | (testing::sj("仮")[1] & 0xFF) << 8));
}

TEST_F(FontSystemTest, ACacheFileInAStreamFolderIsReadWhole)
{
    // The lookup's size query passes over the folders of stream sources for
    // names that are not sounds; the cache is read by the size of the file
    // that was opened.
    drawWithCache("漢字");
    fonts().selectCache("", 0, 0);
    std::filesystem::create_directories(fx.dir() / "voice");
    std::filesystem::rename(cacheFile(), fx.dir() / "voice" / cacheFile().filename());
    platform::PosixFileSystem files(fx.dir().string());
    testing::CountingReports reports;
    data::DataLookup lookup(files, reports);
    ASSERT_EQ(lookup.AddDataSource("voice", true), 0);
    ASSERT_EQ(lookup.lookupSize(fonts().cacheFileName(FontState::defaults().face, 40, 80)), 0u);
    fx.useGameFiles(&lookup);
    fonts().selectCache(FontState::defaults().face, 20, 10);
    EXPECT_EQ(fonts().cache().glyphCount(), 2);
    EXPECT_EQ(fx.log, std::vector<std::string>());
    fx.useGameFiles(nullptr); // before the lookup goes
}

TEST_F(FontSystemTest, NoCacheFileIsWrittenWhenWritesAreDisabled)
{
    fx.settings.game["LOADSAVEDISABLE"] = 1;
    drawWithCache("漢字");
    fonts().selectCache("", 0, 0);
    fx.restart();
    EXPECT_FALSE(std::filesystem::exists(fx.saveFolder()));
    EXPECT_FALSE(fonts().prerender(FontState::defaults().face, 20, 10));
    EXPECT_FALSE(std::filesystem::exists(fx.saveFolder()));
}

TEST_F(FontSystemTest, SmartCacheFilesHaveTheirOwnName)
{
    fx.settings.game["FONTCACHESMART"] = 1;
    drawWithCache("漢");
    fonts().selectCache("", 0, 0);
    EXPECT_TRUE(std::filesystem::exists(cacheFile("fca_")));
}

TEST_F(FontSystemTest, AntialiasModesGiveTheirFactor)
{
    EXPECT_EQ(fonts().factor(), 4);
    fonts().setAntialiasMode(0);
    EXPECT_EQ(fonts().factor(), 1);
    fonts().setAntialiasMode(2);
    EXPECT_EQ(fonts().factor(), 4);
    fx.skipping = true;
    EXPECT_EQ(fonts().factor(), 1);
    fonts().setAntialiasMode(7);
    EXPECT_EQ(fonts().factor(), 4);
    // At factor 1 the four-times cache does not match.
    fonts().selectCache(FontState::defaults().face, 20, 10);
    fonts().setAntialiasMode(0);
    FontState s = FontState::defaults();
    fonts().updateCacheUsable(s);
    EXPECT_EQ(s.cacheUsable, 0);
}

TEST_F(FontSystemTest, ThePrerenderWritesTheCharacterListOnce)
{
    EXPECT_EQ(prerenderCharacters().size(), 2u * 2222);
    int calls = 0, last = 0;
    ASSERT_TRUE(fonts().prerender(FontState::defaults().face, 20, 10, [&](int done, int total) {
        ++calls;
        last = done;
        EXPECT_EQ(total, 2222);
    }));
    EXPECT_EQ(last, 2222);
    EXPECT_GT(calls, 10);
    fonts().selectCache(FontState::defaults().face, 20, 10);
    EXPECT_EQ(fonts().cache().glyphCount(), 2222);
    // A file that exists is left alone.
    EXPECT_FALSE(fonts().prerender(FontState::defaults().face, 20, 10));
}

TEST_F(FontSystemTest, TheSettingsNameTheFacesToPrerender)
{
    EXPECT_EQ(fonts().prerenderFromSettings(), 0);
    fx.settings.gameTexts["FC_NAME"] = FontState::defaults().face;
    fx.settings.game["FC_HEIGHT"] = 16;
    fx.settings.game["FC_WIDTH"] = 8;
    fx.settings.gameTexts["FC_NAME2"] = sj("ＭＳ 明朝");
    fx.settings.game["FC_HEIGHT2"] = 24; // no width: nothing for this one
    EXPECT_EQ(fonts().prerenderFromSettings(), 1);
    EXPECT_TRUE(std::filesystem::exists(fx.saveFolder() / "fc_ＭＳ ゴシック_032x064.fcd"));
}

TEST_F(FontSystemTest, LoadFontFindsTheFileOrSaysNo)
{
    EXPECT_FALSE(fonts().loadFont("missing.ttf"));
    std::filesystem::create_directories(fx.dir() / "font");
    std::filesystem::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", fx.dir() / "font" / "game.ttf");
    const std::string name = (fx.dir() / "game.ttf").string();
    // The name as given fails, "font\name" is found (relative names are
    // taken against the current directory, so use the folder's path).
    EXPECT_TRUE(fonts().loadFont((fx.dir() / "font" / "game.ttf").string()));
    ASSERT_EQ(fonts().registeredFonts().size(), 1u);
    EXPECT_TRUE(fonts().faces().find(sj("IPAGothic")));
}

} // namespace
} // namespace quoril::text
