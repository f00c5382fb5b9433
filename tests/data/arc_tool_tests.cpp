// quoril-arc: packing folders, listing, extracting and verifying archives.
#include "test_support.h"

#include "arc_commands.h"
#include "data/data_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include <regex>
#include <sstream>

namespace quoril::data {
namespace {

using test::RecordingReports;
using test::TempFolder;

// Runs the quoril-arc commands inside the test process, on a temp game folder, and checks the exit
// status and the two output streams that a ToolRun holds. All commands go through arc(), and
// writeGame() lays out the files for the tests of packing, listing and extracting. Packed archives
// are also opened with DataLookup and compared with the folder they came from, so packer and
// reader have to agree on names and sizes. The remaining tests cover what the packer skips and how
// bad input is reported.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Relative names in args, such as "data.arc", are found in the temp folder through game.files().
ToolRun arc(TempFolder& game, std::vector<std::string> args)
{
    std::ostringstream out, err;
    int status = tools::runArcCommand(args, game.files(), out, err);
    return {status, out.str(), err.str()};
}

// A final line end adds no empty last line, and empty text gives no lines, so the size is the
// number of rows printed.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void writeGame(TempFolder& game)
{
    game.write("data/bg01.png", "background");
    game.write("data/[cg]/ev01.png", "event picture");
    game.write("data/sub/Voice.OGG", std::string(3000, 'v'));
    game.write("data/empty.txt", "");
    game.write("data/skip.exe", "not packed");
}

TEST(data_arc_tool, PackedArchivesAnswerTheNamesTheFolderAnswers)
{
    for (const char* version : {"1", "2", "3"}) {
        SCOPED_TRACE(version);
        TempFolder game;
        writeGame(game);
        ToolRun pack = arc(game, {"pack", "--version", version, "data", "data.arc"});
        ASSERT_EQ(pack.status, 0) << pack.err;
        EXPECT_EQ(game.list(""), (std::vector<std::string>{"data", "data.arc"})) << "no temporary file left";

        ToolRun verify = arc(game, {"verify", "data.arc"});
        EXPECT_EQ(verify.status, 0);
        EXPECT_EQ(verify.out, "ok\n");

        RecordingReports reports;
        DataLookup fromArchive(game.files(), reports);
        // The archive is chosen although a folder named data is there too. Version 3 has 64-bit
        // hashes, the others 32-bit ones.
        ASSERT_EQ(fromArchive.AddDataSource("data", false), std::string(version) == "3" ? kKindArchive64 : kKindArchive32);
        game.write("data/only.png", "x"); // unpacked file: the folder has it, the archive not
        DataLookup fromFolder(game.files(), reports);
        // With the archive gone the same name "data" leads to the folder. This must come after
        // fromArchive has opened it, and fromArchive still has to answer below.
        game.remove("data.arc");
        ASSERT_EQ(fromFolder.AddDataSource("data", false), kKindFolder);
        for (const char* name : {"BG01.png", "cgev01.png", "voice.ogg", "empty.txt"}) {
            EXPECT_TRUE(fromArchive.Ffexists(name)) << name;
            EXPECT_EQ(fromArchive.Ffsize(name), fromFolder.Ffsize(name)) << name;
        }
        EXPECT_FALSE(fromArchive.Ffexists("skip.exe"));
        EXPECT_FALSE(fromArchive.Ffexists("only.png"));
    }
}

TEST(data_arc_tool, ListShowsHashOffsetSizeAndNameInIndexOrder)
{
    for (const char* version : {"1", "3"}) {
        SCOPED_TRACE(version);
        TempFolder game;
        writeGame(game);
        ASSERT_EQ(arc(game, {"pack", "--version", version, "data", "data.arc"}).status, 0);
        ToolRun plain = arc(game, {"list", "data.arc"});
        ToolRun named = arc(game, {"list", "data.arc", "--names", "data"});
        ASSERT_EQ(named.status, 0) << named.err;
        auto rows = lines(named.out);
        auto plainRows = lines(plain.out);
        ASSERT_EQ(rows.size(), 4u);
        ASSERT_EQ(plainRows.size(), 4u);
        // The groups are hash, offset, size and name. A hash has 16 hex digits in version 3 and 8
        // in version 1.
        const std::regex row(std::string("([0-9a-f]{") + (std::string(version) == "3" ? "16" : "8") +
            "}) ([0-9]+) ([0-9]+) (.+)");
        std::map<std::string, uint64_t> sizes;
        std::string previousHash;
        uint64_t nextOffset = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(rows[i], m, row)) << rows[i];
            // Without --names the row is the same but lacks the last column; the extra 1 is the
            // space before the name.
            EXPECT_EQ(plainRows[i], rows[i].substr(0, rows[i].size() - m[4].length() - 1));
            // Hashes are lower-case hex of one width, so comparing them as text gives their
            // numeric order. The strict comparison also rules out equal hashes, and the empty
            // start value is below any row.
            EXPECT_GT(m[1].str(), previousHash) << "index order is hash order";
            previousHash = m[1];
            uint64_t offset = std::stoull(m[2]);
            // The first offset depends on what comes before the data, so it only sets the starting
            // point for the rows after it.
            if (i > 0) {
                EXPECT_EQ(offset, nextOffset) << "data follows in index order";
            }
            // Members follow each other without gaps, so after empty.txt, with its size of 0, the
            // offset does not move.
            nextOffset = offset + std::stoull(m[3]);
            sizes[m[4]] = std::stoull(m[3]);
        }
        EXPECT_EQ(sizes, (std::map<std::string, uint64_t>{
                             {"bg01.png", 10}, {"cgev01.png", 13}, {"voice.ogg", 3000}, {"empty.txt", 0}}));
    }
}

TEST(data_arc_tool, ExtractWritesTheMemberBytes)
{
    TempFolder game;
    writeGame(game);
    ASSERT_EQ(arc(game, {"pack", "data", "data.arc"}).status, 0);
    // The lookup ignores case, but it needs the full key: ev01.png without the cg of its folder is
    // not found below.
    EXPECT_EQ(arc(game, {"extract", "data.arc", "CGEV01.PNG"}).out, "event picture");
    EXPECT_EQ(arc(game, {"extract", "data.arc", "voice.ogg"}).out, std::string(3000, 'v'));
    EXPECT_EQ(arc(game, {"extract", "data.arc", "empty.txt"}).out, "");
    ToolRun missing = arc(game, {"extract", "data.arc", "ev01.png"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no member ev01.png"), std::string::npos);
}

// The packer follows the scan's rules: a link to a folder packed already is
// skipped, and so is a FIFO (opening it would wait for ever); each skip is
// told once, and the archive still holds everything else.
TEST(data_arc_tool, PackSkipsLinkedFoldersAndOtherFilesAndSaysSo)
{
    TempFolder game;
    game.write("data/bg01.png", "background");
    // A link's target is read from the folder the link is in, so "." makes data/a lead back to
    // data itself. Following it would go round in a loop.
    std::filesystem::create_directory_symlink(".", game.path("data/a"));
    std::filesystem::create_directory_symlink(".", game.path("data/b"));
    ASSERT_EQ(::mkfifo(game.path("data/pipe.png").c_str(), 0600), 0);
    ToolRun r = arc(game, {"pack", "data", "out.arc"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> said = lines(r.err);
    const std::string expected[] = {
        "quoril-arc: skipped " + game.path("data/a") + ": it leads to " + game.path("data") + ", which is scanned already",
        "quoril-arc: skipped " + game.path("data/b") + ": it leads to " + game.path("data") + ", which is scanned already",
        "quoril-arc: skipped " + game.path("data/pipe.png") + ": not a regular file",
    };
    for (const auto& line : expected)
        EXPECT_EQ(std::count(said.begin(), said.end(), line), 1) << r.err;
    ToolRun listed = arc(game, {"list", "out.arc"});
    // Only bg01.png is left once both links and the FIFO are skipped.
    EXPECT_EQ(lines(listed.out).size(), 1u) << listed.out;
}

// Packing a folder into an archive inside it again leaves the last archive
// out, instead of packing it into the new one.
TEST(data_arc_tool, AnArchiveInsideItsFolderIsNotPackedIntoItself)
{
    TempFolder game;
    game.write("data/bg01.png", "background");
    ASSERT_EQ(arc(game, {"pack", "data", "data/data.arc"}).status, 0);
    std::string first = game.read("data/data.arc");
    ToolRun again = arc(game, {"pack", "data", "data/data.arc"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "quoril-arc: skipped " + game.path("data/data.arc") + ": it is the archive being written\n");
    // Equal bytes show that the old archive stayed out and that packing the same files twice gives
    // the same result.
    EXPECT_EQ(game.read("data/data.arc"), first);
}

TEST(data_arc_tool, FailuresExitWithOneAndSayWhy)
{
    TempFolder game;
    // Plain folder names are dropped and case is ignored, so both files get the key x.png.
    game.write("dup/a/x.png", "1");
    game.write("dup/b/X.PNG", "2");
    game.makeFolder("empty");
    game.write("data/a.png", "a");
    ASSERT_EQ(arc(game, {"pack", "data", "good.arc"}).status, 0);
    std::string good = game.read("good.arc");
    // One byte too many, one too few, and a magic of the same 15 bytes with another version
    // number: each variant differs from a good archive in one respect.
    game.write("long.arc", good + "!");
    game.write("short.arc", good.substr(0, good.size() - 1));
    game.write("magic.arc", "QuorilArcV4.000" + good.substr(15));

    struct Case {
        std::vector<std::string> args;
        // Only a part of the error text, which may have more around it.
        std::string message;
    };
    const Case cases[] = {
        {{"pack", "dup", "dup.arc"}, "the key \"x.png\" is given by both"},
        {{"pack", "empty", "empty.arc"}, "nothing to pack"},
        {{"pack", "nowhere", "x.arc"}, "nowhere is not a folder"},
        {{"pack", "--version", "4", "data", "x.arc"}, "unknown archive version 4"},
        {{"pack", "data"}, "usage:"},
        {{"verify", "long.arc"}, "broken archive: offset 46: archive length 46 does not equal"},
        {{"verify", "short.arc"}, "broken archive:"},
        {{"verify", "magic.arc"}, "unknown magic"},
        {{"verify", "none.arc"}, "none.arc: cannot open"},
        {{"list", "long.arc"}, "broken archive"},
        {{"extract", "short.arc", "a.png"}, "broken archive"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{}, "usage:"},
    };
    for (const auto& c : cases) {
        ToolRun run = arc(game, c.args);
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "-> " << run.err;
        // Errors go to the error stream alone, and a broken archive must not give partial output
        // before it is refused.
        EXPECT_EQ(run.out, "") << line;
    }
    EXPECT_FALSE(game.files().stat(game.path("dup.arc"))) << "nothing is written on failure";
}

} // namespace
} // namespace quoril::data
