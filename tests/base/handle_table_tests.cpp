// Script-visible handles and the parse result: checked lookups of live
// handles only, and problems that say where and what.
#include "base/handle_table.h"
#include "base/parse_result.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace quoril;

namespace {

// Drives a handle table through adding, releasing, slot reuse, growth and bulk release, and a
// parse result through success and failure. add gives out a positive integer; find turns it back
// into a pointer, or into nullptr once the entry is released or when the number was never given
// out. The tests hold on to old handles and look them up again after the table has changed. The
// parse result is shown through a small digit parser that yields either a value or a problem with
// an offset.
TEST(HandleTable, OnlyLiveHandlesAreFound)
{
    base::HandleTable<std::string> pages(1);
    int32_t a = pages.add("a");
    int32_t b = pages.add("b");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(*pages.find(a), "a");
    EXPECT_EQ(*pages.find(b), "b");
    EXPECT_EQ(pages.size(), 2u);

    // The small numbers may equal a live handle, so the loop skips values that match a or b.
    const int32_t madeUp[] = {0, -1, 1, 2, a + 1000, b ^ (1 << 20), INT32_MIN, INT32_MAX};
    for (int32_t h : madeUp)
        if (h != a && h != b)
            EXPECT_EQ(pages.find(h), nullptr) << h;

    EXPECT_TRUE(pages.release(a));
    EXPECT_FALSE(pages.release(a));
    EXPECT_EQ(pages.find(a), nullptr);
    EXPECT_EQ(pages.size(), 1u);
}

TEST(HandleTable, AReleasedHandleNeverNamesTheEntryThatTakesItsSlot)
{
    base::HandleTable<int> files;
    std::set<int32_t> seen;
    int32_t stale = files.add(0);
    seen.insert(stale);
    files.release(stale);
    // Far more reuses than a slot has generations: the stale handle must
    // stay dead as long as its generation has not come round again.
    for (int i = 1; i < 255; ++i) {
        // Releasing before the next add leaves one live entry at most, so slots get reused;
        // counting the first add, 255 handles must all differ.
        int32_t h = files.add(i);
        EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " came back after " << i << " reuses";
        EXPECT_EQ(files.find(stale), nullptr);
        files.release(h);
    }
}

TEST(HandleTable, TablesWithDifferentTagsNeverShareAHandle)
{
    base::HandleTable<int> pages(1);
    base::HandleTable<int> sprites(2);
    int32_t page = pages.add(7);
    int32_t sprite = sprites.add(8);
    EXPECT_NE(page, sprite);
    EXPECT_EQ(sprites.find(page), nullptr);
    EXPECT_EQ(pages.find(sprite), nullptr);
    EXPECT_GT(page, 0);
    base::HandleTable<int> last(base::HandleTable<int>::kMaxTag);
    EXPECT_GT(last.add(1), 0); // handles stay positive whatever the tag
}

TEST(HandleTable, EntriesStayPutAndTheResetKeepsWhatItIsTold)
{
    struct Page {
        bool kept;
        // The unique_ptr makes Page move-only, so the table has to move entries in.
        std::unique_ptr<int> pixels;
    };
    base::HandleTable<Page> pages;
    int32_t keptHandle = pages.add({true, std::make_unique<int>(1)});
    Page* kept = pages.find(keptHandle);
    std::vector<int32_t> others;
    for (int i = 0; i < 1000; ++i)
        others.push_back(pages.add({false, std::make_unique<int>(i)}));
    EXPECT_EQ(pages.find(keptHandle), kept); // growing did not move it
    pages.releaseUnless([](const Page& p) { return p.kept; });
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.find(keptHandle), kept);
    for (int32_t h : others)
        EXPECT_EQ(pages.find(h), nullptr);
    int count = 0;
    pages.forEach([&](int32_t h, Page& p) {
        EXPECT_EQ(h, keptHandle);
        EXPECT_EQ(*p.pixels, 1);
        ++count;
    });
    // Without the count, a forEach that visits nothing would pass, since the checks sit inside the
    // callback.
    EXPECT_EQ(count, 1);
    pages.clear();
    EXPECT_TRUE(pages.empty());
}

base::ParseResult<int> parseDigit(std::string_view text)
{
    // The offset is that of the first surplus character: 1 for "12", 0 for empty text. Returning
    // here also keeps text[0] below in range.
    if (text.size() != 1)
        return base::parseProblem(text.size() > 1 ? 1 : 0, "one digit expected");
    if (text[0] < '0' || text[0] > '9')
        return base::parseProblem(0, "not a digit");
    return text[0] - '0';
}

TEST(ParseResult, ValueOrWhereAndWhatIsWrong)
{
    auto good = parseDigit("7");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 7);

    auto bad = parseDigit("x");
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.problem().text(), "offset 0: not a digit");
    EXPECT_THROW((void)bad.value(), std::bad_optional_access);
    EXPECT_EQ(parseDigit("12").inFile("SCORE.TXT").problem().text(), "SCORE.TXT: offset 1: one digit expected");
}

} // namespace
