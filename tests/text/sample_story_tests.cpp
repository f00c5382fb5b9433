// The sample game end to end: headless to its end, its last picture
// (--screenshot) holds the story's second page in the message window, broken
// where the line-breaking rules break it and drawn exactly as the console
// draws those lines.
#include "graphics/png_decoder.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace quoril::text {
namespace {

namespace fs = std::filesystem;
using testing::sj;
using testing::u8;

// The message area of samples/hello/story.qrs.
constexpr int kLeft = 40;
constexpr int kTop = 350;
constexpr int kWidth = 560;
constexpr int kHeight = 110;

// Runs the sample on a copy of its game folder; the bytes of the screenshot.
// Two clicks: the title's "はじめから", and one that waits until the story's
// first page takes it (clicks are kept until taken). The second page then
// waits until --max-ms ends the run, long after it shows, so the last
// picture is that page whatever the scenes before it take.
std::vector<uint8_t> screenshotOfTheSample(const fs::path& work)
{
    const fs::path game = fs::path(QUORIL_TOOLS_DIR) / ".." / "samples" / "hello";
    fs::copy(game, work / "game", fs::copy_options::recursive);
    fs::remove(work / "game" / "debugout.log");
    fs::remove_all(work / "game" / "savedata");
    const fs::path shot = work / "last.png";
    const std::string events = (work / "two-clicks.events").string();
    std::ofstream(events) << "500 button down left 320 240\n540 button up left 320 240\n"
                             "700 button down left 320 240\n740 button up left 320 240\n";
    const std::string cmd = "XDG_CONFIG_HOME='" + (work / "config").string() + "' XDG_RUNTIME_DIR='" + work.string() +
        "' '" + QUORIL_TOOLS_DIR + "/quoril' --headless --fixed-step 16 --max-ms 8000 --input '" + events +
        "' --screenshot '" + shot.string() + "' '" + (work / "game").string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(shot, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SampleStory, TheLastPictureHoldsTheSecondPageBrokenByTheRules)
{
    testing::TextFixture fx;
    const std::vector<uint8_t> png = screenshotOfTheSample(fx.dir());
    ASSERT_FALSE(png.empty()) << "no screenshot";
    graphics::DecodedPicture shot = graphics::decodePng(png, fx.graphics().pages());
    ASSERT_TRUE(shot.colour) << shot.error;
    ASSERT_EQ(shot.colour->width, fx.front().width);
    ASSERT_EQ(shot.colour->height, fx.front().height);

    // The console of a text subsystem of its own lays the page out on the
    // window's panel colour, as the sample's message does.
    const uint8_t* panel = shot.colour->at(kLeft - 10, kTop - 5);
    for (int y = 0; y < fx.front().height; ++y)
        for (int x = 0; x < fx.front().width; ++x)
            std::copy_n(panel, 3, fx.front().at(x, y));
    Console& console = fx.console();
    console.setArea(fx.front().handle, kLeft, kTop, kWidth, kHeight);
    console.execute("w", false, fx.host);
    std::string pending = sj("花子「もう来ないかと思っていたよ。でもあなたは約束を守る人だから、"
                             "今日もきっと来てくれるって、私はずっと知っていた」");
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> pens;
    // Each laid-out line joins the page's sentence buffer.
    size_t laidOut = 0;
    for (int step = 0; step < 20 && console.layoutStep(pending, 0, fx.host); ++step) {
        const std::string& sentence = console.sentence();
        if (sentence.size() > laidOut)
            lines.push_back(u8(sentence.substr(laidOut)));
        laidOut = sentence.size();
    }
    for (const testing::HookCall& h : fx.host.hooks)
        if (h.hash == hook::kLineDrawn)
            pens.emplace_back(std::get<int32_t>(h.args[4]), std::get<int32_t>(h.args[3]));

    // 28 full-width characters fit: the quote and 27 after it; below it the
    // quote's hanging indent leaves 27, but "」" may not begin a line, so the
    // character before it goes along.
    const std::vector<std::string> expected = {
        "「もう来ないかと思っていたよ。でもあなたは約束を守る人だ",
        "から、今日もきっと来てくれるって、私はずっと知ってい",
        "た」",
    };
    EXPECT_EQ(lines, expected);
    const std::vector<std::pair<int, int>> expectedPens = {{40, 350}, {60, 375}, {60, 400}};
    ASSERT_EQ(pens, expectedPens);

    // The screenshot's message area holds those lines, pixel for pixel.
    auto inkIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += !std::equal(panel, panel + 3, shot.colour->at(x, y));
        return n;
    };
    int differing = 0;
    for (int y = kTop; y < kTop + kHeight; ++y)
        for (int x = kLeft; x < kLeft + kWidth; ++x)
            differing += !std::equal(shot.colour->at(x, y), shot.colour->at(x, y) + 3, fx.front().at(x, y));
    EXPECT_EQ(differing, 0);
    // Each line has ink from its pen on, the third only for its two
    // characters, and nothing lies left of the indent below the first.
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(inkIn(pens[line].first, pens[line].second, pens[line].first + 40, pens[line].second + 20), 50);
    EXPECT_EQ(inkIn(60 + 2 * 20, 400, kLeft + kWidth, 420), 0);
    EXPECT_EQ(inkIn(kLeft, 375, 60, 420), 0);
    EXPECT_EQ(inkIn(kLeft, 425, kLeft + kWidth, kTop + kHeight), 0);
}

} // namespace
} // namespace quoril::text
