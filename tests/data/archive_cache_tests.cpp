// The archive cache: its description file and keeping copies current.
#include "test_support.h"

#include "data/archive_cache.h"
#include "data/archive_writer.h"
#include "data/data_lookup.h"

#include <gtest/gtest.h>

namespace quoril::data {
namespace {

using test::Box;
using test::RecordingReports;
using test::TempFolder;

// Counts the waits instead of waiting.
class CountingClock final : public platform::Clock {
public:
    // Each sleepMs call adds one, so a test can tell how often refresh waited; reset it to 0
    // before measuring a second call on the same fixture.
    int sleeps = 0;
    uint32_t realMs() override { return 0; }
    void sleepMs(int) override { ++sleeps; }
    platform::LocalTime localTime() override { return {}; }
};

// Builds a V3 archive with one member. Different content gives different archive bytes, so
// comparing whole files shows which master a copy was made from.
std::vector<uint8_t> smallArchive(std::string_view content)
{
    std::vector<ArchiveInput> inputs = {{"a.png", {content.begin(), content.end()}}};
    return buildArchive(ArchiveVersion::V3, inputs).bytes;
}

TEST(data_cache, DescriptionLinesDropCommentsBlanksAndLineEnds)
{
    TempFolder game;
    EXPECT_TRUE(readCacheDescription(game.files()).empty());
    EXPECT_EQ(cacheFolderFromDescription(game.files()), "");

    game.write("fastread.txt", "fallback\n");
    EXPECT_EQ(cacheFolderFromDescription(game.files()), "fallback");

    // Three lines survive: the folder line is trimmed on both sides and cut at "//", "second;x" is
    // cut at ';', and "third" counts although no line end follows it. Blank lines, a line of
    // spaces and a tab, and pure comment lines give no entry.
    game.write("FASTREAD.INF", "; cache of the game\r\n\r\n   \t\r\n  D:\\cache\\game  // the folder\r\nsecond;x\r\n"
                               "//only a comment\nthird");
    auto lines = readCacheDescription(game.files());
    EXPECT_EQ(lines, (std::vector<std::string>{"D:\\cache\\game", "second", "third"}));
    EXPECT_EQ(cacheFolderFromDescription(game.files()), "D:/cache/game") << "the .inf wins; '\\' becomes '/'";
}

class data_cache_refresh : public ::testing::Test {
protected:
    // Each test starts with a master and an existing but empty cache folder, so the first refresh
    // of "data" takes the "newly created" path.
    void SetUp() override
    {
        game.write("data.arc", smallArchive("master"));
        game.makeFolder("cache");
        cache.setFolder("cache", false);
    }
    std::vector<std::string> notices() { return reports.texts(Box::Kind::Notice); }

    TempFolder game;
    RecordingReports reports;
    CountingClock clock;
    // Declared last because it is built from the three members above; C++ initialises members in
    // declaration order and destroys them in reverse.
    ArchiveCache cache{game.files(), reports, clock};
};

TEST_F(data_cache_refresh, CopiesNewAndUpdatedMastersOnly)
{
    cache.refresh("data");
    EXPECT_EQ(notices(), std::vector<std::string>{"[data]が新規に作成されました。キャッシュします"});
    EXPECT_EQ(game.read("cache/data.arc"), game.read("data.arc"));

    reports.boxes.clear();
    cache.refresh("data");
    EXPECT_TRUE(reports.boxes.empty()) << "a current copy is left alone";

    game.write("data.arc", smallArchive("master 2"));
    // Moves the master's time forward, because two writes this close together might otherwise
    // leave it no newer than the copy.
    game.shiftTime("data.arc", 10);
    cache.refresh("data");
    EXPECT_EQ(notices(), std::vector<std::string>{"[data]が更新されました。キャッシュします"});
    EXPECT_EQ(game.read("cache/data.arc"), game.read("data.arc"));
    EXPECT_EQ(game.list("cache"), std::vector<std::string>{"data.arc"}) << "no temporary file is left";
}

TEST_F(data_cache_refresh, MissingMasterIsAwaitedThenItsCopyDeleted)
{
    // A copy without a master: refresh waits 20 times for the master to appear before it gives up
    // and deletes the copy.
    game.write("cache/gone.arc", smallArchive("old copy"));
    cache.refresh("gone");
    EXPECT_EQ(clock.sleeps, 20);
    EXPECT_EQ(notices(), std::vector<std::string>{"[gone]のオリジナルファイルが開けません。キャッシュを消去します"});
    EXPECT_EQ(game.list("cache"), std::vector<std::string>{});

    reports.boxes.clear();
    clock.sleeps = 0;
    cache.refresh("never");
    EXPECT_TRUE(reports.boxes.empty()) << "neither master nor copy: nothing to do";
    EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(data_cache_refresh, DiscardRebuildsAndAnEmptyFolderSwitchesItOff)
{
    cache.refresh("data");
    game.write("cache/data.arc", "damaged copy");
    // The damaged copy is now newer than the master, so comparing times alone would keep it.
    // Passing true to setFolder makes refresh replace it anyway.
    game.shiftTime("cache/data.arc", 60);
    reports.boxes.clear();
    cache.setFolder(game.path("cache"), true);
    cache.refresh("data");
    EXPECT_EQ(notices(), std::vector<std::string>{"[data]が新規に作成されました。キャッシュします"});
    EXPECT_EQ(game.read("cache/data.arc"), game.read("data.arc"));

    cache.setFolder("", false);
    // The master still exists, so a refresh that was still active would create this copy again.
    game.remove("cache/data.arc");
    cache.refresh("data");
    EXPECT_EQ(game.list("cache"), std::vector<std::string>{});
}

TEST_F(data_cache_refresh, LookupOpensTheCopyAndFallsBackToTheMaster)
{
    cache.refresh("data");
    DataLookup lookup(game.files(), reports);
    lookup.SetBaseFolder(cache.folder());
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindArchive64);
    EXPECT_EQ(lookup.Ffpath("a.png"), game.path("cache/data.arc"));

    // Adding "data" again resolves the path afresh: the base folder no longer has the archive, so
    // the master in the game folder is taken.
    game.remove("cache/data.arc");
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindArchive64);
    EXPECT_EQ(lookup.Ffpath("a.png"), game.path("data.arc"));
}

} // namespace
} // namespace quoril::data
