// The message history: packing at the end of the buffer, page starts in
// both modes, counting, cutting, and the 40000-byte edge.
#include "text/message_history.h"

#include <gtest/gtest.h>

#include <string>

namespace quoril::text {
namespace {

constexpr int kEnd = MessageHistory::kSize;

// Appends a script of entries: "\x" is the command x, anything else text.
void feed(MessageHistory& h, std::initializer_list<const char*> entries)
{
    for (std::string_view e : entries) {
        if (!e.empty() && e.front() == '\\')
            h.appendCommand(e.substr(1));
        else
            h.appendText(e);
    }
}

TEST(MessageHistory, PacksEntriesAgainstTheEnd)
{
    MessageHistory h;
    h.appendText("abc");
    h.appendCommand("w");
    auto b = h.bytes();
    // "abc" 0 size(6), then "\w" 0 size(5).
    const uint8_t tail[] = {'a', 'b', 'c', 0, 6, 0, '\\', 'w', 0, 5, 0};
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), b.end() - sizeof tail));
    EXPECT_EQ(b[kEnd - sizeof tail - 1], 0);

    auto newest = h.entryBefore(kEnd);
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->command);
    EXPECT_EQ(newest->text, "w");
    EXPECT_EQ(newest->position, kEnd - 5);
    auto older = h.entryBefore(newest->position);
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->command);
    EXPECT_EQ(older->text, "abc");
    EXPECT_FALSE(h.entryBefore(older->position));
}

TEST(MessageHistory, PageStartsInCoarseAndFineMode)
{
    MessageHistory h;
    feed(h, {"\\w", "text", "\\p", "\\n", "more"});
    const int w = kEnd - 5 - 7 - 5 - 5 - 7;
    const int n = kEnd - 5 - 7;
    EXPECT_EQ(h.previousPageStart(-1, false), w);
    EXPECT_EQ(h.previousPageStart(-2, true), n);
    EXPECT_EQ(h.previousPageStart(n, true), w);
    EXPECT_EQ(h.previousPageStart(w, true), w); // nothing before the first page
    EXPECT_EQ(h.countPages(false), 1);
    EXPECT_EQ(h.countPages(true), 2);
    EXPECT_EQ(h.nextPageStart(w, true), n);
    EXPECT_EQ(h.nextPageStart(w, false), w); // no later "w"
    EXPECT_EQ(h.pageStartBack(1), n);
    EXPECT_EQ(h.pageStartBack(2), w);
    EXPECT_EQ(h.pageStartBack(5), w);
}

TEST(MessageHistory, AHistoryWithoutPageClearsIsOnePage)
{
    MessageHistory h;
    EXPECT_EQ(h.previousPageStart(-1, false), -1);
    EXPECT_EQ(h.countPages(false), 1);
    feed(h, {"one", "\\n", "two"});
    EXPECT_EQ(h.previousPageStart(-1, false), -1);
    EXPECT_EQ(h.previousPageStart(-2, true), -2);
    EXPECT_EQ(h.countPages(false), 1);
    EXPECT_EQ(h.countPages(true), 1);
}

TEST(MessageHistory, NextPageStartSkipsCommandsAfterThePageClear)
{
    MessageHistory h;
    feed(h, {"\\w", "a", "\\w", "\\c0x000000000xffffffff", "\\w", "b", "\\w"});
    const int first = h.previousPageStart(h.previousPageStart(h.previousPageStart(-1, false), false), false);
    // From the first page the next page start is the last "w" before the
    // text "b": the colour command and the second "w" are passed over.
    auto second = h.entryAt(h.nextPageStart(first, false));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, "w");
    auto after = h.entryAt(second->position + second->size);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text, "b");
    // The newest entry reaches the end: it is its own next page start.
    EXPECT_EQ(h.nextPageStart(kEnd - 5, false), kEnd - 5);
    EXPECT_EQ(h.nextPageStart(-1, false), kEnd);
}

TEST(MessageHistory, CutDropsTheNewestPageAndThePreviousPagesContent)
{
    MessageHistory h;
    feed(h, {"\\w", "page one", "\\w", "page two", "\\w", "page three"});
    h.cutToPreviousPage();
    // The newest entry is the "w" that opened page two.
    auto newest = h.entryBefore(kEnd);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->text, "w");
    auto before = h.entryBefore(newest->position);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->text, "page one");
    EXPECT_EQ(h.countPages(false), 2);
    // Everything in front of the kept bytes is zero.
    const int kept = 5 + 11 + 5 + 5;
    for (int i = 0; i < kEnd - kept; ++i)
        ASSERT_EQ(h.bytes()[i], 0) << i;
}

TEST(MessageHistory, OldEntriesFallOffTheFrontAcrossTheEdge)
{
    MessageHistory h;
    h.appendCommand("w");
    const std::string line(1000, 'x');
    for (int i = 0; i < 60; ++i) {
        h.appendText(line + std::to_string(i));
        h.appendCommand("n");
    }
    // The first "w" fell off: no page start is left, and walking stops at
    // the broken oldest entry instead of reading past the front.
    EXPECT_EQ(h.previousPageStart(-1, false), -1);
    int entries = 0;
    for (auto e = h.entryBefore(kEnd); e; e = h.entryBefore(e->position))
        ++entries;
    EXPECT_GT(entries, 60);
    EXPECT_LT(entries, 80);
    auto newest = h.entryBefore(h.entryBefore(kEnd)->position);
    EXPECT_EQ(newest->text, line + "59");
}

TEST(MessageHistory, OverlongTextIsCutToTheMessageLimit)
{
    MessageHistory h;
    h.appendText(std::string(5000, 'y'));
    auto e = h.entryBefore(kEnd);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text.size(), MessageHistory::kMaxEntryText);
}

TEST(MessageHistory, DamagedBytesNeverLeadOutsideTheBuffer)
{
    MessageHistory h;
    std::vector<uint8_t> bytes(kEnd, 0xFF);
    bytes[kEnd - 2] = 0x40; // claims an entry of 0x9C40 + ... bytes
    bytes[kEnd - 1] = 0x9C;
    h.restore(bytes);
    EXPECT_FALSE(h.entryBefore(kEnd));
    EXPECT_EQ(h.previousPageStart(-1, false), -1);
    EXPECT_EQ(h.nextPageStart(12345, true), 12345);
    EXPECT_FALSE(h.entryAt(-3));
    EXPECT_FALSE(h.entryAt(kEnd));
    h.cutToPreviousPage();
    h.restore(std::vector<uint8_t>(10, 1)); // wrong size: cleared
    EXPECT_FALSE(h.entryBefore(kEnd));
}

} // namespace
} // namespace quoril::text
