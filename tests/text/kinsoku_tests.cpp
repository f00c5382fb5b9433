// The line-breaking tables: built-in contents and the character-aware search.
#include "text/kinsoku_table.h"
#include "text_support.h"

#include <gtest/gtest.h>

namespace quoril::text {
namespace {

using testing::sj;

TEST(KinsokuTable, DefaultsHoldTheCp932FormsOfTheNamedCharacters)
{
    EXPECT_EQ(KinsokuTable::defaultLineStart(),
              sj("ー、。，．」』）？！ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐】〕］｝〉》"));
    EXPECT_EQ(KinsokuTable::defaultLineEnd(), sj("「『（【‘“〔［｛〈《"));
}

TEST(KinsokuTable, MatchesWholeCharactersOnly)
{
    KinsokuTable start(KinsokuTable::defaultLineStart());
    EXPECT_TRUE(start.contains(sj("。")));
    EXPECT_TRUE(start.contains(sj("ー")));
    EXPECT_FALSE(start.contains(sj("あ")));
    // ー is 81 5B: its trail byte is '[' but '[' is not in the table, and a
    // pair that straddles two characters (5B 81) is no match either.
    EXPECT_FALSE(start.contains("["));
    EXPECT_FALSE(start.contains("\x5B\x81"));
    EXPECT_FALSE(start.contains(""));
}

TEST(KinsokuTable, KeepsAtMost255BytesOnACharacterBoundary)
{
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += sj("あ");
    many += sj("。");
    KinsokuTable t(many);
    EXPECT_EQ(t.chars().size(), 254u);
    EXPECT_FALSE(t.contains(sj("。")));
}

} // namespace
} // namespace quoril::text
