// Registering sources and finding data files by name, against real folders
// and archives in a temporary game folder.
#include "test_support.h"

#include "base/cp932.h"
#include "base/sjis_text.h"
#include "data/archive_writer.h"
#include "data/data_lookup.h"
#include "data/folder_scan.h"
#include "data/name_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <sys/stat.h>
#include <thread>

namespace quoril::data {
namespace {

using test::Box;
using test::readAll;
using test::RecordingReports;
using test::TempFolder;

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

class data_lookup : public ::testing::Test {
protected:
    // Writes an archive holding {request name, content} pairs.
    void archive(const std::string& relative, std::vector<std::pair<std::string, std::string>> members,
        ArchiveVersion version = ArchiveVersion::V3)
    {
        // The names become index keys through nameKeyText before the build, because the archive
        // holds hashes of keys and a lookup folds its request the same way.
        std::vector<ArchiveInput> inputs;
        for (auto& [name, content] : members)
            inputs.push_back({nameKeyText(name), bytesOf(content)});
        ArchiveBuild build = buildArchive(version, inputs);
        // In a helper, ASSERT returns from the helper alone; the calling test carries on without
        // the archive.
        ASSERT_EQ(build.error, "");
        game.write(relative, build.bytes);
    }

    std::string open(std::string_view name)
    {
        auto file = lookup.Ffprobe(name, "rb");
        if (!file)
            return "<none>";
        return readAll(*file, static_cast<size_t>(lookup.Ffsize(name)));
    }

    TempFolder game;
    RecordingReports reports;
    // Must come after game and reports, which it is built from.
    DataLookup lookup{game.files(), reports};
};

TEST_F(data_lookup, KindsOfSourcesAndNamesThatGiveNothing)
{
    // All four usable sources hold the key a.png with different content, so the content read later
    // shows which source answered.
    game.write("folder/a.png", "a");
    archive("v1.arc", {{"a.png", "1"}}, ArchiveVersion::V1);
    archive("v2.arc", {{"a.png", "2"}}, ArchiveVersion::V2);
    archive("v3.arc", {{"a.png", "3"}}, ArchiveVersion::V3);
    game.makeFolder("empty");
    // This folder has files, but the scan leaves out each of them: a tool extension, a log, a name
    // starting with a dot, and a folder whose name starts with "debug". It must therefore count as
    // empty.
    game.write("excluded/tool.EXE", "x");
    game.write("excluded/debug.log", "x");
    game.write("excluded/.hidden.png", "x");
    game.write("excluded/debuginfo/x.png", "x");

    EXPECT_EQ(lookup.AddDataSource("folder", false), kKindFolder);
    EXPECT_EQ(lookup.AddDataSource("v1", false), kKindArchive32);
    EXPECT_EQ(lookup.AddDataSource("v2", false), kKindArchive32);
    EXPECT_EQ(lookup.AddDataSource("v3", false), kKindArchive64);
    EXPECT_EQ(lookup.AddDataSource("missing", false), kKindNone);
    EXPECT_EQ(lookup.AddDataSource("empty", false), kKindNone);
    EXPECT_EQ(lookup.AddDataSource("excluded", false), kKindNone);
    EXPECT_TRUE(reports.boxes.empty());

    auto sources = lookup.sources();
    // Seven registrations, of which three returned kKindNone.
    ASSERT_EQ(sources.size(), 4u) << "sources that gave nothing are not kept";
    // A folder's path is recorded with a closing '/', an archive's path is that of the file
    // itself.
    EXPECT_EQ(sources[0].path, game.path("folder") + "/");
    EXPECT_EQ(sources[3].path, game.path("v3.arc"));
    EXPECT_EQ(open("a.png"), "a") << "the first registered source wins";
}

TEST_F(data_lookup, ArchiveMembersAreFoundByCaseFoldedFileName)
{
    for (ArchiveVersion version : {ArchiveVersion::V1, ArchiveVersion::V2, ArchiveVersion::V3}) {
        SCOPED_TRACE(static_cast<int>(version));
        // Each version gets its own folder and lookup. With a shared lookup, the V1 index once
        // loaded would be kept and the V2 file never read.
        TempFolder g;
        DataLookup l(g.files(), reports);
        // These keys are already in lower case, so they can go to the writer without nameKeyText.
        std::vector<ArchiveInput> inputs = {{"bg01.png", bytesOf("first")}, {"ev02.png", bytesOf("second!")}};
        g.write("data.arc", buildArchive(version, inputs).bytes);
        ASSERT_NE(l.AddDataSource("data", false), kKindNone);

        auto file = l.Ffprobe("BG01.PNG", "rb");
        ASSERT_TRUE(file);
        EXPECT_EQ(readAll(*file, 5), "first");
        EXPECT_EQ(l.Ffsize("Ev02.png"), 7u);
        EXPECT_EQ(l.Ffpath("ev02.png"), g.path("data.arc"));
        EXPECT_TRUE(l.Ffexists("ev02.png"));
        EXPECT_EQ(l.Fftime("ev02.png"), 0u) << "archives have no member times";
        EXPECT_FALSE(l.Ffexists("ev03.png"));
        EXPECT_EQ(l.Ffsize("ev03.png"), 0u);
    }
}

TEST_F(data_lookup, StreamOfAMemberIsTheArchiveAtTheMemberOffset)
{
    archive("data.arc", {{"a.bin", "AAAA"}, {"b.bin", "BBBBBB"}});
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindArchive64);
    auto file = lookup.Ffprobe("b.bin", "rb");
    ASSERT_TRUE(file);
    // Taken before any read, while the position is still the member's offset inside the archive.
    int64_t start = file->tell();
    auto reopened = game.files().openRead(*lookup.Ffpath("b.bin"));
    ASSERT_TRUE(reopened && reopened->seek(start, platform::SeekOrigin::Begin));
    EXPECT_EQ(readAll(*reopened, 6), "BBBBBB") << "path and position reopen the same bytes";
    // Two opens are independent streams.
    auto other = lookup.Ffprobe("b.bin", "rb");
    // Reading three bytes here must not move the first stream, which then still delivers all six
    // from the member's start.
    EXPECT_EQ(readAll(*other, 3), "BBB");
    EXPECT_EQ(readAll(*file, 6), "BBBBBB");
}

TEST_F(data_lookup, FolderKeysTakeBracketTextsOfTheWholePath)
{
    // A folder named in brackets puts its text in front of the file name, outermost first:
    // [bg]/[night]/Sky.PNG is found as "bg" + "night" + "sky.png". Folders without brackets add
    // nothing, so plain/sub/deep.png is just "deep.png".
    game.write("data/[cg]/ev01.png", "cg");
    game.write("data/[bg]/[night]/Sky.PNG", "sky");
    game.write("data/plain/sub/deep.png", "deep");
    game.write("data/noext", "noext");
    game.write("data/inner.arc", "not opened as an archive");
    game.write("data/[背景]/表.png", "kanji");
    game.write("data/[背景]/空.png", "sky kanji");
    game.write("data/[背景]/raw.png\xE3", "damaged name"); // not UTF-8: must not upset its neighbours
    game.write("[pack]/data2/x.png", "parent bracket");
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);
    // The bracket is in a folder above the scanned one and still counts: x.png is found as
    // "packx.png" and no longer as "x.png".
    ASSERT_EQ(lookup.AddDataSource(base::engineText("[pack]/data2"), false), kKindFolder);

    struct Case {
        std::string name;
        std::string content; // "<none>" when not found
    };
    const Case cases[] = {
        {"cgev01.png", "cg"},
        {"CGEV01.PNG", "cg"},
        {"ev01.png", "<none>"},
        {"bgnightsky.png", "sky"},
        {"deep.png", "deep"},
        {"noext", "noext"},
        {"inner.arc", "not opened as an archive"},
        // "表" is 0x95 0x5C in CP932: its trail byte is no folder separator.
        {base::engineText("背景表.png"), "kanji"},
        {base::engineText("背景空.png"), "sky kanji"},
        {"packx.png", "parent bracket"},
        {"x.png", "<none>"},
    };
    // The failure message is converted to UTF-8, since the names in the table are in CP932.
    for (const auto& c : cases)
        EXPECT_EQ(open(c.name), c.content) << base::cp932ToUtf8(c.name);
    EXPECT_EQ(lookup.Ffpath("cgev01.png"), game.path("data/[cg]/ev01.png"));
}

TEST_F(data_lookup, ScanLeavesOutHiddenToolAndBackupEntries)
{
    // Near misses that must stay: an extension that merely begins with "lnk", a folder name one
    // letter short of "backup", and a file with no extension.
    const char* kept[] = {"keep.png", "sub/keep2.png", "a.LNKX", "Backu/p.png", "noext"};
    // The rules ignore case and also apply to folders, whose whole content is then left out.
    // "backup" counts anywhere in the folder's name, and a folder name ending in a dot is skipped
    // too.
    const char* skipped[] = {".hidden.png", ".dir/a.png", "DebugInfo/a.png", "MDB/a.png", "OldBACKUP2/a.png",
        "trail./a.png", "x.EXE", "x.dll", "x.Log", "x.com", "x.sue", "x.vix", "x.mdb", "x.qrh", "x.db", "x.bat",
        "x.lnk"};
    for (const char* f : kept)
        game.write(std::string("data/") + f, f);
    for (const char* f : skipped)
        game.write(std::string("data/") + f, f);
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);
    // The total is compared as well as the single names, so a skipped file that was indexed under
    // some other key would still be noticed.
    EXPECT_EQ(lookup.sources()[0].indexSize, std::size(kept));
    // None of these folders has a bracketed name, so the key is the bare file name.
    for (const char* f : kept)
        EXPECT_TRUE(lookup.Ffexists(base::fileNamePart(f))) << f;
    for (const char* f : skipped)
        EXPECT_FALSE(lookup.Ffexists(base::fileNamePart(f))) << f;
}

TEST_F(data_lookup, DuplicateKeysAskOnceEachAndTheFirstScannedWins)
{
    game.write("data/one/x.png", "one");
    game.write("data/two/x.png", "two");
    game.write("data/one/x.txt", "one");
    game.write("data/two/x.txt", "two");
    // Answering true lets the scan go on after a duplicate; a refusal would give up the whole
    // source.
    reports.onRetry = [](const std::string&) { return true; };
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);

    auto boxes = reports.texts(Box::Kind::Retry);
    ASSERT_EQ(boxes.size(), 1u) << "no box for .txt duplicates";
    // Both folder orders are prepared, because the order in which the system lists folders isn't
    // fixed.
    const std::string one = "ファイル[ x.png ]が[ " + game.path("data/one") + " ]と[ " + game.path("data/two") +
        " ]に存在します";
    const std::string two = "ファイル[ x.png ]が[ " + game.path("data/two") + " ]と[ " + game.path("data/one") +
        " ]に存在します";
    ASSERT_TRUE(boxes[0] == one || boxes[0] == two) << boxes[0];
    // The box names the folder scanned first; that one's file is found.
    std::string first = boxes[0] == one ? "one" : "two";
    EXPECT_EQ(open("x.png"), first);
    // Both x.png and both x.txt files stay in the index; for a request the first one scanned is
    // taken.
    EXPECT_EQ(lookup.sources()[0].indexSize, 4u) << "duplicates are kept";
}

TEST_F(data_lookup, ALinkToAnOwnParentFolderDoesNotScanForever)
{
    game.write("data/a.png", "a");
    // The link target "." is resolved from the folder that holds the link, so data/loop leads back
    // to data itself.
    std::filesystem::create_directory_symlink(".", game.path("data/loop"));
    // If a.png were met again through the link, a duplicate box could appear; answering true keeps
    // that from ending the scan.
    reports.onRetry = [](const std::string&) { return true; };
    EXPECT_EQ(lookup.AddDataSource("data", false), kKindFolder);
    // Linux stops resolving after 40 links; the scan's own depth limit holds
    // where a system resolves more.
    EXPECT_LE(lookup.sources()[0].indexSize, static_cast<size_t>(kMaxScanDepth));
    // The path found must be the direct one and not one that runs through the link.
    EXPECT_EQ(lookup.Ffpath("a.png"), game.path("data/a.png"));
}

// Strange trees end, skip what cannot be read, and say so once in the log:
// two links to the folder itself (2^64 paths without the rule), a FIFO,
// folders past the depth limit, and a name that is not UTF-8.
TEST_F(data_lookup, StrangeTreesAreScannedOnceAndTheSkipsLoggedOnce)
{
    game.write("data/a.png", "a");
    std::filesystem::create_directory_symlink(".", game.path("data/a"));
    std::filesystem::create_directory_symlink(".", game.path("data/b"));
    ASSERT_EQ(::mkfifo(game.path("data/pipe.png").c_str(), 0600), 0);
    std::string deep = "data/deep";
    // The source folder is level 0 and data/deep is level 1, so after kMaxScanDepth more folders
    // lost.png lies one level past the limit.
    for (int i = 0; i < kMaxScanDepth; ++i)
        deep += "/d";
    game.write(deep + "/lost.png", "lost");
    // 0xC3 would start a two-byte UTF-8 character, but a dot follows. The bad byte must not
    // swallow that dot, or the file could not be found under this name.
    game.write("data/\xC3.txt", "stray byte");
    std::vector<std::string> logs;
    // The second registration scans the same folder again. The log is checked after both passes,
    // so a message repeated by the second scan makes the counts below fail.
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);
        EXPECT_EQ(lookup.sources()[0].indexSize, 2u) << "a.png and the stray-byte name, once each";
        EXPECT_EQ(open("a.png"), "a");
        EXPECT_EQ(open("pipe.png"), "<none>");
        EXPECT_EQ(open("lost.png"), "<none>");
        EXPECT_EQ(open("\xC3.txt"), "stray byte") << "the dot after the stray byte stays";
    }
    std::vector<std::string> lines = reports.logLines();
    // Dropping the last "/d" gives the folder at level kMaxScanDepth, the first one the scan
    // refuses to enter. The folder below it is never reached and gets no message.
    std::string cut = game.path(deep.substr(0, deep.size() - 2));
    const std::string expected[] = {
        "フォルダ[" + game.path("data/a") + "]は読み込み済みのフォルダ[" + game.path("data") + "]へのリンクなので読み込みません",
        "フォルダ[" + game.path("data/b") + "]は読み込み済みのフォルダ[" + game.path("data") + "]へのリンクなので読み込みません",
        "[" + game.path("data/pipe.png") + "]は通常のファイルではないので読み込みません",
        "フォルダ[" + cut + "]は階層が深すぎるので読み込みません",
    };
    for (const auto& line : expected)
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    // Four skips plus one line for the name with the stray byte, which is logged although the file
    // is indexed. An exact total shows that nothing else was logged.
    EXPECT_EQ(lines.size(), std::size(expected) + 1) << "and the name that does not convert";
    for (const auto& box : reports.boxes)
        ADD_FAILURE() << "no box for a skip: " << box.text;
}

TEST_F(data_lookup, CancelOnADuplicateGivesUpTheSource)
{
    game.write("data/one/x.png", "one");
    game.write("data/two/x.png", "two");
    // No onRetry answer is set, which acts as a cancel: the scan stops at the first duplicate and
    // the source is not registered at all.
    EXPECT_EQ(lookup.AddDataSource("data", false), kKindNone);
    EXPECT_EQ(reports.texts(Box::Kind::Retry).size(), 1u);
    EXPECT_TRUE(lookup.sources().empty());
    EXPECT_FALSE(lookup.Ffexists("x.png"));
}

TEST_F(data_lookup, LooseFilesWinExceptForSounds)
{
    archive("data.arc", {{"a.png", "archive png"}, {"a.ogg", "archive ogg"}, {"b.wav", "archive wav"}});
    // Loose files are those lying directly in the base folder. The order is loose file, then
    // sources; for .ogg and .wav it is sources first, then the loose file.
    game.write("a.png", "loose png");
    game.write("a.ogg", "loose ogg");
    // The different case shows that the sound rule and the search in the base folder both ignore
    // case.
    game.write("B.WAV", "loose wav");
    game.write("c.OGG", "loose only");
    lookup.SetBaseFolder(game.root());
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindArchive64);

    EXPECT_EQ(open("a.png"), "loose png");
    EXPECT_EQ(open("a.ogg"), "archive ogg");
    EXPECT_EQ(open("b.wav"), "archive wav");
    EXPECT_EQ(open("c.ogg"), "loose only") << "the loose sound is the last resort";
    EXPECT_EQ(lookup.Ffpath("a.png"), game.path("a.png"));
    EXPECT_EQ(lookup.Ffpath("A.OGG"), game.path("data.arc"));
    EXPECT_EQ(lookup.Ffpath("c.ogg"), game.path("c.OGG")) << "the real name is reported";
    // Sizes follow the same order as opening: 9 is the length of "loose png", 11 that of "archive
    // ogg". Taking the size from the other file would make a reader stop early or run on.
    EXPECT_EQ(lookup.Ffsize("a.png"), 9u);
    EXPECT_EQ(lookup.Ffsize("a.ogg"), 11u);
}

TEST_F(data_lookup, WithoutBaseFolderLooseFilesAreNotOpened)
{
    game.write("a.png", "loose");
    // No base folder has been set yet, so the file is not found although it lies in the game
    // folder.
    EXPECT_FALSE(lookup.Ffexists("a.png"));
    EXPECT_EQ(lookup.Ffsize("a.png"), 0u);
    lookup.SetBaseFolder(".");
    // A relative base folder is joined to the game root as written and closed with '/'; the "."
    // isn't resolved away.
    EXPECT_EQ(lookup.baseFolder(), game.root() + "/./");
    EXPECT_TRUE(lookup.Ffexists("A.PNG"));
    // An empty name switches loose files off again.
    lookup.SetBaseFolder("");
    EXPECT_FALSE(lookup.Ffexists("a.png"));
}

TEST_F(data_lookup, NamesWithAFolderPartAreLooseFilesOnly)
{
    game.write("base/bg/x.png", "loose");
    game.write("data/y.png", "in source");
    lookup.SetBaseFolder(game.path("base"));
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);

    // Both kinds of slash separate folders, and case is ignored in the folder part as well as in
    // the file name.
    EXPECT_EQ(open("BG\\X.PNG"), "loose");
    EXPECT_EQ(open("bg/x.png"), "loose");
    // y.png is registered through the source, but a request with a folder part isn't looked up
    // there for opening, path or existence.
    EXPECT_FALSE(lookup.Ffprobe("bg\\y.png", "rb"));
    EXPECT_FALSE(lookup.Ffpath("bg\\y.png"));
    EXPECT_FALSE(lookup.Ffexists("bg/y.png"));
    // So a size other than 0 doesn't prove that a name with a folder part can be opened; here
    // Ffsize gives the 9 bytes of data/y.png while Ffprobe finds nothing.
    EXPECT_EQ(lookup.Ffsize("bg\\y.png"), 9u) << "the size looks up the file-name part";
    EXPECT_NE(lookup.Fftime("bg\\y.png"), 0u) << "so does the time";
}

TEST_F(data_lookup, StreamFoldersHideTheirSizeExceptForSounds)
{
    game.write("voice/a.png", "png in voice");
    game.write("voice/v01.ogg", "voice");
    archive("stream.arc", {{"s.png", "png in stream archive"}});
    // The second argument marks the source as a stream source.
    ASSERT_EQ(lookup.AddDataSource("voice", true), kKindFolder);
    ASSERT_EQ(lookup.AddDataSource("stream", true), kKindArchive64);

    EXPECT_TRUE(lookup.Ffopen("a.png", "rb"));
    // The file can be opened, yet its size reads as 0. Code that needs the real length has to use
    // probeWithSize, as shown below.
    EXPECT_EQ(lookup.Ffsize("a.png"), 0u);
    EXPECT_NE(lookup.Fftime("a.png"), 0u) << "the time does not skip stream folders";
    EXPECT_EQ(lookup.Ffsize("V01.OGG"), 5u);
    EXPECT_EQ(lookup.Ffsize("s.png"), 21u) << "only folders are skipped";

    // A reader that wants the bytes of the file it opened gets them, from a
    // stream folder as from an archive.
    for (auto [name, content] : {std::pair {"a.png", "png in voice"}, std::pair {"s.png", "png in stream archive"}}) {
        SCOPED_TRACE(name);
        // Takes stream and size from the same opening, so the size belongs to the very file that
        // was opened, whatever Ffsize would say.
        auto opened = lookup.probeWithSize(name);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->size, std::string(content).size());
        EXPECT_EQ(readAll(*opened->stream, static_cast<size_t>(opened->size)), content);
    }
    EXPECT_FALSE(lookup.probeWithSize("none.png"));
}

TEST_F(data_lookup, TimeIsTheLastWriteTimeOfTheFileFound)
{
    game.write("base/t.png", "loose");
    game.write("data/t.png", "folder");
    game.write("data/u.png", "folder");
    // One hour back, so that the times of the two files can't be confused.
    game.shiftTime("data/u.png", -3600);
    lookup.SetBaseFolder(game.path("base"));
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);
    // t.png exists loose and in the source; the time must be that of the loose file, which is also
    // the one that would be opened.
    EXPECT_EQ(lookup.Fftime("t.png"), game.files().stat(game.path("base/t.png"))->writeTime);
    uint64_t u = lookup.Fftime("u.png");
    EXPECT_EQ(u, game.files().stat(game.path("data/u.png"))->writeTime);
    // Times count in units of 100 ns, so one hour is 3600e7; the tolerance of 600e7 is ten
    // minutes. The values are unsigned, so the older time has to be subtracted from the newer one.
    EXPECT_NEAR(static_cast<double>(lookup.Fftime("t.png") - u), 3600e7, 600e7);
    EXPECT_EQ(lookup.Fftime("none.png"), 0u);
}

TEST_F(data_lookup, FfopenAsksUntilTheFileAppearsOrTheUserCancels)
{
    lookup.SetBaseFolder(game.root());
    // Without an onRetry answer the first box ends the attempt: one box, and null as the result.
    EXPECT_EQ(lookup.Ffopen("late.png", "rb"), nullptr);
    ASSERT_EQ(reports.boxes.size(), 1u);
    EXPECT_EQ(reports.boxes[0].text, "Ffopen : ファイル[late.png]の読み込みで失敗しました");

    reports.boxes.clear();
    int asked = 0;
    // The file is written while the second box is up. The first two attempts fail, each followed
    // by a box, and the third opens the file, hence two questions.
    reports.onRetry = [&](const std::string&) {
        if (++asked == 2)
            game.write("late.png", "here");
        return true;
    };
    auto file = lookup.Ffopen("late.png", "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(*file), "here");
    EXPECT_EQ(asked, 2);
}

TEST_F(data_lookup, TheBoxIsShownOutsideTheLock)
{
    // A retry box that itself asks the lookup (as another thread would while
    // the box waits) must not deadlock.
    lookup.SetBaseFolder(game.root());
    // The join waits for the other thread inside the callback. If Ffopen still held its lock here,
    // Ffexists would block on it and neither thread could go on.
    reports.onRetry = [&](const std::string&) {
        std::thread other([&] { lookup.Ffexists("x.png"); });
        other.join();
        return false;
    };
    EXPECT_EQ(lookup.Ffopen("missing.png", "rb"), nullptr);
}

TEST_F(data_lookup, ArchiveWinsOverAFolderOfTheSameName)
{
    archive("data.arc", {{"a.png", "archive"}});
    game.write("data/a.png", "folder");
    // Two files with the same key would bring up the duplicate box if the folder were scanned, so
    // the absence of boxes proves that it wasn't.
    game.write("data/one/dup.png", "1");
    game.write("data/two/dup.png", "2");
    EXPECT_EQ(lookup.AddDataSource("data", false), kKindArchive64);
    EXPECT_TRUE(reports.boxes.empty()) << "the folder is not scanned";
    EXPECT_EQ(open("a.png"), "archive");
}

TEST_F(data_lookup, BaseFolderIsTriedBeforeTheCurrentDirectory)
{
    // The same names exist in the base folder and in the game folder with different content, so
    // the content read shows which place was used. "only" exists in the game folder alone and
    // tests the fallback.
    archive("cache/data.arc", {{"a.png", "cached"}});
    archive("data.arc", {{"a.png", "master"}});
    game.write("cache/folder/f.png", "cached folder");
    game.write("folder/f.png", "master folder");
    game.write("only/o.png", "current only");
    lookup.SetBaseFolder(game.path("cache"));
    EXPECT_EQ(lookup.AddDataSource("data", false), kKindArchive64);
    // Found in spite of the case; the recorded path below carries the name as it is on disk.
    EXPECT_EQ(lookup.AddDataSource("FOLDER", false), kKindFolder);
    EXPECT_EQ(lookup.AddDataSource("only", false), kKindFolder);
    EXPECT_EQ(open("a.png"), "cached");
    EXPECT_EQ(open("f.png"), "cached folder");
    EXPECT_EQ(open("o.png"), "current only");
    EXPECT_EQ(lookup.sources()[1].path, game.path("cache/folder") + "/") << "the real case is recorded";
}

TEST_F(data_lookup, BrokenArchiveShowsTheFatalBoxAndIsNotRegistered)
{
    archive("data.arc", {{"a.png", "archive"}});
    std::string bytes = game.read("data.arc");
    // One extra byte is enough: the file's end no longer equals the end of the member data, so the
    // archive counts as broken.
    game.write("data.arc", bytes + "x");
    // A usable folder of the same name lies next to the broken archive, so a silent fallback to it
    // would show up below.
    game.write("data/a.png", "folder");
    EXPECT_EQ(lookup.AddDataSource("data", false), kKindNone);
    ASSERT_EQ(reports.boxes.size(), 1u);
    EXPECT_EQ(reports.boxes[0].kind, Box::Kind::Fatal);
    EXPECT_EQ(reports.boxes[0].text, "ファイル[data]が破損しています。再インストールしてください");
    EXPECT_EQ(reports.boxes[0].exitCode, -1);
    EXPECT_TRUE(lookup.sources().empty());
    EXPECT_FALSE(lookup.Ffexists("a.png")) << "a broken archive does not fall back to the folder";
}

TEST_F(data_lookup, AddingAgainReloadsInPlaceExceptLoadedV1AndV2Archives)
{
    game.write("first/a.png", "first");
    game.write("second/a.png", "second");
    game.write("second/b.png", "b");
    archive("old.arc", {{"o.png", "old"}}, ArchiveVersion::V2);
    archive("new.arc", {{"n.png", "new"}}, ArchiveVersion::V3);
    ASSERT_EQ(lookup.AddDataSource("first", false), kKindFolder);
    // Registered as a stream source here and added again later with false, which must not clear
    // the flag.
    ASSERT_EQ(lookup.AddDataSource("second", true), kKindFolder);
    ASSERT_EQ(lookup.AddDataSource("old", false), kKindArchive32);
    ASSERT_EQ(lookup.AddDataSource("new", false), kKindArchive64);
    // Asked for once before the file exists, so a lookup that remembered misses would fail the
    // later check for c.png.
    EXPECT_FALSE(lookup.Ffexists("c.png"));

    // Everything changes on disk after loading: a new file in a folder, and both archives replaced
    // by ones with other members.
    game.write("first/c.png", "c");
    archive("old.arc", {{"o2.png", "old 2"}}, ArchiveVersion::V2);
    archive("new.arc", {{"n2.png", "new 2"}}, ArchiveVersion::V3);
    // Matched to the existing entry without regard to case, so no fifth source appears and the
    // name stays "first".
    EXPECT_EQ(lookup.AddDataSource("FIRST", false), kKindFolder);
    EXPECT_EQ(lookup.AddDataSource("second", false), kKindFolder);
    EXPECT_EQ(lookup.AddDataSource("old", false), kKindArchive32);
    EXPECT_EQ(lookup.AddDataSource("new", false), kKindArchive64);

    EXPECT_EQ(open("c.png"), "c") << "new files are indexed";
    EXPECT_EQ(open("a.png"), "first") << "the source kept its place";
    auto sources = lookup.sources();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].name, "first");
    EXPECT_TRUE(sources[1].streamSource) << "the stream flag stays";
    // b.png lies in the stream folder, so a size of 0 confirms that the flag still has its effect.
    EXPECT_EQ(lookup.Ffsize("b.png"), 0u);
    // The file on disk no longer holds o.png, so this hit can only come from the index kept in
    // memory.
    EXPECT_TRUE(lookup.Ffexists("o.png")) << "a loaded V2 index is kept";
    EXPECT_FALSE(lookup.Ffexists("o2.png"));
    EXPECT_TRUE(lookup.Ffexists("n2.png")) << "a V3 archive is read again";
    EXPECT_FALSE(lookup.Ffexists("n.png"));
}

TEST_F(data_lookup, ReleasedSourcesAreSkippedUntilAddedAgain)
{
    game.write("data/a.png", "data");
    game.write("later/a.png", "later");
    archive("pack.arc", {{"p.png", "p"}}, ArchiveVersion::V1);
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);
    ASSERT_EQ(lookup.AddDataSource("later", false), kKindFolder);
    ASSERT_EQ(lookup.AddDataSource("pack", false), kKindArchive32);

    // Release ignores case, releaseScriptSource also accepts a plain name, and an unknown name
    // does nothing.
    lookup.ReleaseDataSource("DATA");
    lookup.releaseScriptSource("pack");
    lookup.ReleaseDataSource("unknown");
    EXPECT_EQ(open("a.png"), "later");
    EXPECT_FALSE(lookup.Ffexists("p.png"));
    // The entries stay in the list with an empty index. They keep their place that way, so "data"
    // again comes before "later" once it has been added back.
    ASSERT_EQ(lookup.sources().size(), 3u);
    EXPECT_EQ(lookup.sources()[0].kind, kKindFolder) << "the kind stays";
    EXPECT_EQ(lookup.sources()[0].indexSize, 0u);

    EXPECT_EQ(lookup.AddDataSource("data", false), kKindFolder);
    // A loaded V1 archive isn't read again when it is added, but the release emptied its index, so
    // here it has to be.
    EXPECT_EQ(lookup.AddDataSource("pack", false), kKindArchive32) << "a released V1 archive is read again";
    EXPECT_EQ(open("a.png"), "data");
    EXPECT_TRUE(lookup.Ffexists("p.png"));
}

TEST_F(data_lookup, ScriptNamesLoseFolderAndExtension)
{
    game.write("data/a.png", "a");
    // The folder part and ".arc" are dropped, leaving "data", which here is a folder; the
    // extension in a script does not decide the kind of source.
    EXPECT_EQ(lookup.addScriptSource("somewhere\\data.arc"), kKindFolder);
    EXPECT_EQ(lookup.sources().at(0).name, "data");
    // Another folder and another extension still reduce to "data", so this releases the source
    // added above.
    lookup.releaseScriptSource("x/data.dat");
    EXPECT_FALSE(lookup.Ffexists("a.png"));
}

TEST_F(data_lookup, WorksThroughTheGameFilesInterface)
{
    game.write("scenario/start.qro", "object");
    int hooked = 0;
    // The hook runs once for this single registration.
    lookup.setScanHook([&] { ++hooked; });
    // Calls go through the base interface from here on, so the test shows that its functions reach
    // the same lookup and fold case in the same way.
    base::GameFiles& files = lookup;
    EXPECT_EQ(files.addSource("scenario", false), kKindFolder);
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(files.exists("START.QRO"));
    EXPECT_EQ(files.lookupSize("start.qro"), 6u);
    EXPECT_EQ(files.path("start.qro"), game.path("scenario/start.qro"));
    EXPECT_NE(files.time("start.qro"), 0u);
    auto file = files.probe("start.qro");
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(*file), "object");
}

TEST_F(data_lookup, LookupsRunWhileSourcesAreRegisteredAgain)
{
    // Many files lengthen each rescan, which gives the lookups of the other thread more chances to
    // fall into it.
    for (int i = 0; i < 200; ++i)
        game.write("data/f" + std::to_string(i) + ".png", "x");
    // A V3 archive, because adding it again really reads it again; a loaded V1 or V2 index would
    // just be kept.
    archive("pack.arc", {{"v.ogg", "sound"}});
    ASSERT_EQ(lookup.AddDataSource("data", false), kKindFolder);
    ASSERT_EQ(lookup.AddDataSource("pack", true), kKindArchive64);
    // Both variables are shared between the threads and are therefore atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::thread sound([&] {
        while (!stop) {
            // Every round asks both sources while they are being replaced. A source that was
            // emptied before its new index was ready would give a size of 0 or no path, and count
            // as a miss.
            if (lookup.Ffsize("v.ogg") != 5u || !lookup.Ffpath("f7.png"))
                ++misses;
            auto file = lookup.Ffprobe("v.ogg", "rb");
            if (!file || readAll(*file, 5) != "sound")
                ++misses;
        }
    });
    for (int i = 0; i < 30; ++i) {
        // EXPECT and not ASSERT: returning early would destroy a thread that is still joinable,
        // which ends the whole program.
        EXPECT_EQ(lookup.AddDataSource("data", false), kKindFolder);
        EXPECT_EQ(lookup.AddDataSource("pack", true), kKindArchive64);
    }
    // Has to be set before the join, since the thread's loop ends on nothing else.
    stop = true;
    sound.join();
    EXPECT_EQ(misses, 0) << "a lookup never sees a half-loaded source";
}

} // namespace
} // namespace quoril::data
