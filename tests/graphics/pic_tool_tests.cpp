// quoril-pic: encode then decode gives the picture back for varied
// pictures and every variant; info's lines; damaged input fails with exit
// status 1 and a message.
#include "graphics/own_picture_decoder.h"
#include "graphics/png_decoder.h"
#include "graphics_fixture.h"
#include "pic_commands.h"
#include "picture_files.h"

#include "platform/posix/posix_file_system.h"

#include <fstream>
#include <random>
#include <sstream>

using namespace quoril;
using quoril::testing::PngSpec;

namespace {

class PicToolTest : public ::testing::Test {
protected:
    PicToolTest()
    {
        // The process id keeps test programs running side by side apart, and the counter separates
        // fixtures within one process: names end in -1234-0, then -1234-1.
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
            ("quoril-pic-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }
    ~PicToolTest() override
    {
        // The error_code overload reports a failed removal through ec instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) { return (m_dir / name).string(); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<uint8_t> read(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // An argument with a dot and no leading dash counts as a file: in.png gets the folder, while
    // encode and rc8 pass unchanged. The dot test comes first, so args[i][0] is never read from an
    // empty string.
    int run(std::vector<std::string> args)
    {
        // File arguments live in the test folder; --base takes a bare name.
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i].find('.') != std::string::npos && args[i][0] != '-' && (i == 0 || args[i - 1] != "--base"))
                args[i] = path(args[i]);
        // Checks see the text of the latest call alone, so expectations about a command must come
        // before the next run().
        m_out.str("");
        m_err.str("");
        return tools::runPicCommand(args, m_files, m_out, m_err);
    }
    // A failed decode records a test failure and hashes to 0, so two unreadable files compare
    // equal but the test still fails.
    uint64_t hashOfPng(const std::string& name)
    {
        graphics::PageList pages;
        graphics::DecodedPicture d = graphics::decodePng(read(name), pages);
        EXPECT_TRUE(d.ok()) << name << ": " << d.error;
        return d.ok() ? quoril::testing::pixelHash(*d.colour) : 0;
    }

    std::filesystem::path m_dir;
    platform::PosixFileSystem m_files;
    std::ostringstream m_out, m_err;
};

// An RGB PNG of one of several characters.
std::vector<uint8_t> rgbPicture(int kind, int w, int h, uint32_t seed)
{
    std::mt19937 random(seed);
    PngSpec recipe;
    recipe.width = w;
    recipe.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // Kind 0 is noise. Kind 1 is a gradient that wraps at 256: x 63, y 47, c 2 gives
                // 426, stored as 170. Kind 2 has blocks in three colours: (0,1,2), (90,91,92) and
                // (180,181,182). Kind 3 is vertical stripes with about one sample in 16 replaced
                // by noise.
                uint8_t v = kind == 0 ? uint8_t(random())
                    : kind == 1       ? uint8_t(x * 4 + y * 2 + c * 40)
                    : kind == 2       ? uint8_t(((x / 5 + y / 3) % 3) * 90 + c)
                                      : uint8_t(random() % 16 == 0 ? random() : (x % 7) * 30);
                recipe.rows.push_back(v);
            }
    return quoril::testing::makePng(recipe);
}

} // namespace

TEST_F(PicToolTest, TrueColourRoundTripsInEveryVariant)
{
    for (int kind = 0; kind < 4; ++kind) {
        for (auto [w, h] : {std::pair {1, 1}, {7, 3}, {33, 17}, {64, 48}}) {
            write("in.png", rgbPicture(kind, w, h, uint32_t(kind * 100 + w)));
            uint64_t expected = hashOfPng("in.png");
            ASSERT_EQ(run({"encode", "in.png", "plain.rct"}), 0) << m_err.str();
            ASSERT_EQ(run({"decode", "plain.rct", "out.png"}), 0) << m_err.str();
            EXPECT_EQ(hashOfPng("out.png"), expected) << "plain, kind " << kind << " " << w << "x" << h;

            ASSERT_EQ(run({"encode", "--scramble", "鍵", "in.png", "secret.rct"}), 0) << m_err.str();
            ASSERT_EQ(run({"decode", "--scramble", "鍵", "secret.rct", "out.png"}), 0) << m_err.str();
            EXPECT_EQ(hashOfPng("out.png"), expected) << "scrambled, kind " << kind;
            // Without the key the command must fail rather than write a garbled picture, even for
            // a single pixel.
            EXPECT_EQ(run({"decode", "secret.rct", "out.png"}), 1);
            EXPECT_NE(m_err.str().find("another key"), std::string::npos);

            // A difference picture against a base that shares part of it.
            write("base.png", rgbPicture((kind + 1) % 4, w, h, 9));
            ASSERT_EQ(run({"encode", "base.png", "base.rct"}), 0) << m_err.str();
            // The status is kept, not asserted, because a refusal can be right: pure red stands
            // for the base's pixel, so a real pure red pixel over a different base would decode
            // wrongly.
            int code = run({"encode", "--base", "base.rct", "in.png", "diff.rct"});
            if (code != 0) {
                // Only a picture with pure red where the base differs is refused.
                EXPECT_NE(m_err.str().find("pure red"), std::string::npos) << m_err.str();
                // diff.rct may still be the one from the previous size, so it must not be decoded
                // here.
                continue;
            }
            ASSERT_EQ(run({"decode", "diff.rct", "out.png"}), 0) << m_err.str();
            EXPECT_EQ(hashOfPng("out.png"), expected) << "difference, kind " << kind;
        }
    }
    // The difference against itself is all reserved colour and tiny.
    write("in.png", rgbPicture(0, 64, 48, 5));
    ASSERT_EQ(run({"encode", "in.png", "self.rct"}), 0);
    ASSERT_EQ(run({"encode", "--base", "self.rct", "in.png", "same.rct"}), 0) << m_err.str();
    // All 3072 pixels match the base, so 9216 bytes of samples become one repeated colour.
    EXPECT_LT(read("same.rct").size(), 64u);
    ASSERT_EQ(run({"info", "same.rct"}), 0);
    EXPECT_EQ(m_out.str(), "format rct difference\nwidth 64\nheight 48\nbase self.rct\n");
}

TEST_F(PicToolTest, IndexedPicturesKeepThePalettePngsOrQuantise)
{
    PngSpec recipe;
    recipe.width = 20;
    recipe.height = 10;
    recipe.colourType = 3;
    for (int i = 0; i < 16; ++i)
        recipe.palette.insert(recipe.palette.end(), {uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i)});
    // The integer division makes uneven steps (0, 2, 4, 7, 9), and the remainder keeps each index
    // inside the 16 palette entries.
    for (int i = 0; i < 200; ++i)
        recipe.rows.push_back(uint8_t((i * 7 / 3) % 16));
    write("pal.png", quoril::testing::makePng(recipe));
    ASSERT_EQ(run({"encode", "pal.png", "pal.rc8"}), 0) << m_err.str();
    ASSERT_EQ(run({"decode", "pal.rc8", "out.png"}), 0) << m_err.str();
    EXPECT_EQ(hashOfPng("out.png"), hashOfPng("pal.png"));
    ASSERT_EQ(run({"info", "pal.rc8"}), 0);
    EXPECT_EQ(m_out.str(), "format rc8\nwidth 20\nheight 10\n");

    // Few colours in an RGB file: an exact palette.
    write("few.png", rgbPicture(2, 30, 20, 1));
    ASSERT_EQ(run({"encode", "--format", "rc8", "few.png", "few.bin"}), 0) << m_err.str();
    // Neither the name few.bin nor an option tells decode the format here, so it has to recognise
    // the contents.
    ASSERT_EQ(run({"decode", "few.bin", "out.png"}), 0) << m_err.str();
    EXPECT_EQ(hashOfPng("out.png"), hashOfPng("few.png"));
    // Many colours: a quantised palette that still decodes.
    write("many.png", rgbPicture(0, 40, 40, 2));
    // 1600 noise pixels hold far more than 256 colours, so the result cannot be exact; only its
    // size is checked, not its hash.
    ASSERT_EQ(run({"encode", "many.png", "many.rc8"}), 0) << m_err.str();
    ASSERT_EQ(run({"decode", "many.rc8", "out.png"}), 0) << m_err.str();
    ASSERT_EQ(run({"info", "out.png"}), 0);
    EXPECT_EQ(m_out.str(), "format png\nwidth 40\nheight 40\n");
}

// A grey PNG (the alpha channel of a picture, negated) becomes a companion
// of transparency: each pixel's index is its grey level.
TEST_F(PicToolTest, GreyPicturesKeepTheirLevelsAsIndices)
{
    PngSpec recipe;
    recipe.width = 16;
    recipe.height = 4;
    recipe.colourType = 0;
    for (int i = 0; i < 64; ++i)
        recipe.rows.push_back(uint8_t(i % 3 == 0 ? 255 : i * 4));
    write("grey_.png", quoril::testing::makePng(recipe));
    ASSERT_EQ(run({"encode", "grey_.png", "grey_.rc8"}), 0) << m_err.str();
    // The page is examined directly because a pixel hash would also match if the palette were
    // reordered and the indices changed with it.
    graphics::PageList pages;
    graphics::OwnDecodeResult d =
        graphics::decodeOwnPicture(read("grey_.rc8"), graphics::OwnKind::Indexed, pages, graphics::PictureKey {});
    ASSERT_NE(d.page, nullptr) << d.error;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(d.page->at(i % 16, i / 16)[0], recipe.rows[i]) << i;
    ASSERT_EQ(run({"decode", "grey_.rc8", "out.png"}), 0) << m_err.str();
    EXPECT_EQ(hashOfPng("out.png"), hashOfPng("grey_.png"));
}

TEST_F(PicToolTest, DamagedInputAndWrongUseFailWithAMessage)
{
    write("in.png", rgbPicture(1, 16, 16, 3));
    ASSERT_EQ(run({"encode", "in.png", "ok.rct"}), 0);
    std::vector<uint8_t> whole = read("ok.rct");
    // Only the last five bytes go, so the start of the file stays intact and the damage must be
    // noticed further on.
    write("cut.rct", std::vector<uint8_t>(whole.begin(), whole.end() - 5));
    write("junk.png", {1, 2, 3, 4});
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"decode", "cut.rct", "out.png"}, "damaged"},
        {{"info", "cut.rct"}, "damaged picture"},
        {{"decode", "missing.rct", "out.png"}, "cannot open"},
        {{"encode", "junk.png", "x.rct"}, "not a readable PNG"},
        {{"encode", "--format", "gif", "in.png", "x.rct"}, "unknown format"},
        {{"encode", "--base", "nothere.rct", "in.png", "x.rct"}, "cannot open"},
        {{"encode", "--base", "ok.rct", "in.png", "x.rc8"}, "for rct pictures"},
        {{"transcode", "in.png"}, "usage"},
        {{"encode", "in.png"}, "usage"},
    };
    for (const Case& k : cases) {
        // run() takes its arguments by value, so adding the folder leaves the table unchanged.
        EXPECT_EQ(run(k.args), 1) << k.message;
        EXPECT_NE(m_err.str().find(k.message), std::string::npos) << m_err.str();
    }
}

TEST_F(PicToolTest, HelpPrintsTheUsageAndSucceeds)
{
    EXPECT_EQ(run({"--help"}), 0);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(m_out.str().rfind("usage: quoril-pic encode", 0), 0u) << m_out.str();
    EXPECT_EQ(m_err.str(), "");
}
