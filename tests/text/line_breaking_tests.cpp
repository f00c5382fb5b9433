// Line breaking from a table of cases: text, area width and rules in, the
// lines and the pen position of each line start out. Advances come from
// the IPA Gothic face standing in for "ＭＳ ゴシック" at 20 by 10 pixels
// (full-width characters 20 pixels, half-width 10).
#include "text/line_breaker.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace quoril::text {
namespace {

using testing::sj;
using testing::u8;

// Runs text through breakLine one line at a time and compares the result with tables of expected
// lines. layOut turns a Case into LineRules, then loops: each LineBreak says how many bytes to
// take off the front of the remaining text and which indent the next line starts with. Lines are
// turned back into UTF-8 before the comparison. Two more tests call breakLine directly, for the
// per-character advances and for text that ends in half a character.
struct Line {
    std::string text; // UTF-8
    int x = 0;        // pen x at the line start
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and prints lines with it when a
// comparison fails; without it a failure would show raw object bytes.
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << "{\"" << l.text << "\", " << l.x << "}"; }

struct Case {
    const char* name;
    const char* text; // UTF-8
    int areaWidth;
    int kinsokuType;
    bool pairMode;
    std::vector<Line> lines;
    int indentOffset = 0;
    bool spaceIndent = true;
};

// Lays the text out as the console does: each line from left + indent,
// leading spaces dropped under a hanging indent, until nothing is pending
// or a line stays empty.
std::vector<Line> layOut(testing::RendererFixture& f, const Case& c)
{
    // The rules keep pointers to both tables, so the tables must live as long as the loop below.
    const KinsokuTable start(KinsokuTable::defaultLineStart());
    const KinsokuTable end(KinsokuTable::defaultLineEnd());
    LineRules rules;
    rules.kinsokuType = c.kinsokuType;
    rules.spaceIndent = c.spaceIndent;
    rules.indentOffset = c.indentOffset;
    rules.lineStart = &start;
    rules.lineEnd = &end;
    auto advanceOf = [&](std::string_view ch) { return f.renderer.layoutAdvance(f.state, ch, 4); };

    // rest is a view into pending, so pending must not change or go away while lines are being cut
    // from it.
    std::string pending = sj(c.text);
    std::string_view rest = pending;
    std::vector<Line> out;
    int indent = 0;
    for (int guard = 0; guard < 50 && !rest.empty(); ++guard) {
        const int x = indent;
        if (c.spaceIndent && indent != 0)
            rest = stripIndentSpaces(rest);
        // The indent uses up part of the area. After a leading 「 the indent is 20, so an area of
        // 100 leaves 80 and the next line holds four full-width characters, as in おかき」.
        LineRequest req {rest, c.areaWidth - x, f.state.width, indent, c.pairMode};
        LineBreak br = breakLine(req, rules, advanceOf);
        out.push_back({u8(rest.substr(0, br.bytes)), x});
        // The line is recorded before this exit, which is why the row with a 10-pixel area expects
        // one empty line rather than none.
        if (br.bytes == 0)
            break;
        rest.remove_prefix(br.bytes);
        indent = br.indent;
    }
    return out;
}

// In the type 2 rows, 100 - 40 leaves 60 pixels, so あいう fills the ordinary part; 。 and 、 may still
// use the last 40, but え may not.
const Case kCases[] = {
    {"plain text fills each line", "あいうえおかきく", 100, 0, false, {{"あいうえお", 0}, {"かきく", 0}}},
    {"a message ending at the right edge stays on one line", "あいうえお", 100, 0, false, {{"あいうえお", 0}}},
    {"a line that would begin with 。 takes the previous character along", "あいうえお。", 100, 0, false,
     {{"あいうえ", 0}, {"お。", 0}}},
    {"a line that would end with 「 moves 「 to the next line", "あいうえ「おか」", 100, 0, false,
     {{"あいうえ", 0}, {"「おか」", 0}}},
    {"an opening quote indents the lines after it until the closing quote", "「あいうえおかき」くけこさしすせ", 100,
     0, false, {{"「あいうえ", 0}, {"おかき」", 20}, {"くけこさし", 0}, {"すせ", 0}}},
    {"INDENTOFFSET adds to the quote's indent", "「あいうえおか", 100, 0, false, {{"「あいうえ", 0}, {"おか", 25}},
     5},
    {"SPACEINDENT 0 gives no indent", "「あいうえおか", 100, 0, false, {{"「あいうえ", 0}, {"おか", 0}}, 0, false},
    {"spaces at an indented line start are dropped", "「あいうえ　 　おか", 100, 0, false,
     {{"「あいうえ", 0}, {"おか", 20}}},
    {"pair mode indents after （", "（あいうえおか）き", 100, 0, true, {{"（あいうえ", 0}, {"おか）き", 20}}},
    {"without pair mode （ does not indent", "（あいうえおか）き", 100, 0, false, {{"（あいうえ", 0}, {"おか）き", 0}}},
    {"type 2 keeps ordinary characters 40 pixels from the edge", "あいうえおか", 100, 2, false,
     {{"あいう", 0}, {"えおか", 0}}},
    {"type 2 lets characters that may not begin a line hang in the zone", "あいう。、えお", 100, 2, false,
     {{"あいう。、", 0}, {"えお", 0}}},
    {"type 1 sends the last character on with the one that overflows", "あいうえおか", 100, 1, false,
     {{"あいうえ", 0}, {"おか", 0}}},
    {"with no character before it, 。 begins the next line", "あ。", 20, 0, false, {{"あ", 0}, {"。", 0}}},
    {"half-width characters take 10 pixels each", "abcdefghijkl", 100, 0, false, {{"abcdefghij", 0}, {"kl", 0}}},
    {"a character wider than the area gives an empty line", "あい", 10, 0, false, {{"", 0}}},
};

class LineBreaking : public ::testing::TestWithParam<Case> {};

TEST_P(LineBreaking, BreaksWhereTheRulesSay)
{
    testing::RendererFixture f;
    EXPECT_EQ(layOut(f, GetParam()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, LineBreaking, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, and must differ within the suite
    // even after this replacement. The cast matters because UTF-8 bytes can be negative as char,
    // which isalnum does not accept.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(LineBreaking, ReportsTheAdvancesOfTheKeptCharacters)
{
    testing::RendererFixture f;
    LineRules rules;
    std::string text = sj("あaい");
    LineBreak br = breakLine({text, 1000, 10, 0, false}, rules,
                             [&](std::string_view ch) { return f.renderer.layoutAdvance(f.state, ch, 4); });
    EXPECT_EQ(br.bytes, text.size());
    // There is one entry per character, not per byte: five bytes give three advances, and 20 + 10
    // + 20 makes the 50 below.
    EXPECT_EQ(br.advances, (std::vector<int> {20, 10, 20}));
    EXPECT_EQ(br.advance, 50);
}

TEST(LineBreaking, ALeadByteAtTheEndIsOneCharacter)
{
    LineRules rules;
    // 0x82 is a CP932 lead byte with no trail byte after it. The callback must get it as a view of
    // one byte, not two, or the break would run past the end of the text.
    std::string text = "ab\x82";
    LineBreak br = breakLine({text, 1000, 10, 0, false}, rules, [](std::string_view ch) {
        EXPECT_EQ(ch.size(), 1u);
        return 10;
    });
    EXPECT_EQ(br.bytes, 3u);
}

} // namespace
} // namespace quoril::text
