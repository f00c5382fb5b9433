// The per-user store: file format, location, persistence, atomic rewrites and damaged files.
#include "base/cp932.h"
#include "config/store_format.h"
#include "config/store_location.h"
#include "config/user_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace quoril::config {
namespace {

using test::bytesOf;
using namespace std::literals;

// Checks the per-user store from its bytes up: the text format, the turning of section names into
// file names, then whole UserStore objects on real files in a temp folder. The first two groups
// call the format and path functions directly. The UserStore tests share a fixture whose open()
// builds a new store on the same path, which stands for a later run of the program. They often
// read the file next to the store as well, to tell what is held in memory from what reached the
// disk, and use FlakyFileSystem to make writes fail or to see their flush flags.
TEST(config_StoreFormat, ExactBytesSurviveTheTextFile)
{
    std::vector<StoreEntry> entries = {
        {"Plain", "12"},
        {"Empty", ""},
        {"a=b", "c=d"},                         // '=' in a name and a value
        {";comment", "#x"},                     // looks like a comment line
        {"lines", "one\ntwo\r\nthree\tfour\\"}, // line ends, tab, backslash
        {"nul", std::string("a\0b\x7f", 4)},
        {"\x83\x5c\x83\x5c", "\x82\xa0\x95\x5c"},      // trail bytes that are '\' in ASCII
        {"kana", "\xb1\xb2"},                          // half-width katakana
        {"bad", "\x80\xa0\xfd\xfe\xff\x81"},           // bytes no text conversion keeps
        {"dup", "\xed\x40\xfa\x5c"},                   // two codes of one character
        {"mixed", "ok\x82\xa0\x80\n=\x81"},
    };
    std::string text = formatStoreText(entries);
    // Equal means the same entries in the same order, with names and values matching byte for
    // byte.
    EXPECT_EQ(parseStoreText(bytesOf(text)), entries) << text;
}

TEST(config_StoreFormat, TextIsUtf8ForPeopleToRead)
{
    // The entry is in the engine's encoding, and formatting has to turn it into UTF-8 with no
    // escapes for plain text.
    std::string text = formatStoreText(std::vector<StoreEntry> {{"Editor", base::engineText("メモ帳 %s")}});
    EXPECT_NE(text.find("Editor=メモ帳 %s\n"), std::string::npos) << text;
}

TEST(config_StoreFormat, DamagedFilesGiveWhatIsReadable)
{
    // The literal is split because a hex escape takes every hex digit that follows it: written as
    // one, the F of First would become part of \xBF.
    std::string damaged = "\xEF\xBB\xBF" "First=1\r\n";
    // The sv suffix keeps the length; as a plain C string this literal would end at its leading
    // NUL and add nothing.
    damaged += "\0\xff\xfe garbage without separator\n"sv;
    damaged += "MusicVolume=abc\n";
    damaged += "Long=" + std::string(1 << 20, 'x') + "\n";
    damaged += "bad=\\x4\\q\\\n";        // broken escapes stay as written
    damaged += "musicvolume=300\n";    // the same name again replaces the value
    damaged += "Last=\xc3\x28 no line end"; // invalid UTF-8, no final line end
    auto entries = parseStoreText(bytesOf(damaged));
    // The line without '=' gives no entry and the two spellings of MusicVolume share one, which
    // leaves First, musicvolume, Long, bad and Last.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0], (StoreEntry {"First", "1"}));
    // The entry keeps the place of its first appearance, before Long, but takes the later spelling
    // and value.
    EXPECT_EQ(entries[1], (StoreEntry {"musicvolume", "300"}));
    EXPECT_EQ(entries[2].value.size(), size_t {1} << 20);
    EXPECT_EQ(entries[3], (StoreEntry {"bad", "\\x4\\q\\"}));
    // Only the name is pinned, not what becomes of the invalid bytes in the value.
    EXPECT_EQ(entries[4].name, "Last");
}

// The name is given in the engine's encoding, the expected result in UTF-8, as the last case
// shows.
struct NameCase {
    const char* name;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << test::label(c.name); }

class config_StoreLocation : public testing::TestWithParam<NameCase> {};

// Slashes, backslashes and control characters become '_', and so do the dots of "." and "..", so
// the result cannot climb or add a folder level. Dots within a longer name stay: "../../etc" gives
// ".._.._etc". An empty name gives "_", because a path component needs at least one character.
TEST_P(config_StoreLocation, SectionNamesStayOneFolderLevel)
{
    EXPECT_EQ(safePathComponent(std::string(GetParam().name)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, config_StoreLocation,
    testing::Values(NameCase {"QUORIL_SYSTEM", "QUORIL_SYSTEM"}, NameCase {"..", "__"}, NameCase {".", "_"},
        NameCase {"", "_"}, NameCase {"../../etc", ".._.._etc"}, NameCase {"a/b\\c", "a_b_c"},
        NameCase {"tab\there", "tab_here"}, NameCase {"..x", "..x"},
        NameCase {"\x83\x51\x81\x5b\x83\x80", "ゲーム"}));

TEST(config_StoreLocation, NulAndLengthAreBounded)
{
    EXPECT_EQ(safePathComponent(std::string("a\0b", 3)), "a_b");
    std::string longName;
    for (int i = 0; i < 150; ++i)
        longName += "\x82\xa0"; // "あ": three UTF-8 bytes each
    // The 150 characters would take 450 bytes. With a limit of 200 and no character split, at most
    // 198 bytes, or 66 characters, can remain.
    std::string safe = safePathComponent(longName);
    EXPECT_LE(safe.size(), 200u);
    EXPECT_EQ(safe.size() % 3, 0u); // cut between characters
    // The slash that ends the root is not doubled, and each of the two names is cleaned by itself.
    EXPECT_EQ(storeFilePath("/cfg/", "..", "../x"), "/cfg/quoril/__/.._x.ini");
}

class config_UserStore : public testing::Test {
protected:
    // Builds a separate store each time, so a second call sees what an earlier store wrote only by
    // way of the file.
    std::unique_ptr<UserStore> open(std::string_view global = "QUORIL_SYSTEM", std::string_view local = "QUORIL_RUNTIME")
    {
        return std::make_unique<UserStore>(m_files, configRoot(), global, local);
    }
    std::string configRoot() const { return m_dir.path() + "/config"; }
    // Spelled out here instead of asked from the store, so that a change of location fails the
    // tests.
    std::string filePath() const { return configRoot() + "/quoril/QUORIL_SYSTEM/QUORIL_RUNTIME.ini"; }

    test::TempDir m_dir;
    test::FlakyFileSystem m_files;
};

TEST_F(config_UserStore, ValuesPersistAcrossRuns)
{
    {
        auto store = open();
        EXPECT_EQ(store->readInt("MusicVolume", 650), 650);
        EXPECT_TRUE(store->writeInt("MusicVolume", 300));
        EXPECT_TRUE(store->writeText("WatchList", base::engineText("変数")));
        EXPECT_EQ(store->filePath(), filePath());
    }
    // The first store is gone by now, so the values below can come only from the file.
    auto store = open();
    EXPECT_EQ(store->readInt("MusicVolume", 650), 300);
    EXPECT_EQ(store->readInt("musicvolume", 650), 300); // names ignore case
    EXPECT_EQ(store->readText("WatchList", ""), base::engineText("変数"));
    // The file holds UTF-8, although readText returns the engine's encoding.
    EXPECT_NE(test::readFile(m_files, filePath()).find("WatchList=変数\n"), std::string::npos);
}

// Numbers are read as atoi does: leading spaces are skipped, reading stops at the first character
// that is no digit, and text without digits gives 0. The caller's default is for missing names
// only, so the empty value gives 0 and not 7.
TEST_F(config_UserStore, TextAndNumbersReadByDecimalConversion)
{
    test::writeFile(m_files, filePath(), "MusicVolume=abc\nSpeed= 12x\nEmpty=\n");
    auto store = open();
    EXPECT_EQ(store->readInt("MusicVolume", 650), 0);
    EXPECT_EQ(store->readInt("Speed", 0), 12);
    EXPECT_EQ(store->readInt("Empty", 7), 0);
    EXPECT_EQ(store->readInt("Missing", 7), 7);
    // The size counts a terminating byte, so 3 leaves room for two characters.
    EXPECT_EQ(store->readText("MusicVolume", "", 3), "ab");
}

TEST_F(config_UserStore, StringsAreReadUpToTheBufferSize)
{
    auto store = open();
    // Must stay longer than both buffer sizes, or the cuts checked below would not happen.
    store->writeText("Long", std::string(3000, 'y'));
    EXPECT_EQ(store->readText("Long", "").size(), UserStore::kTextBuffer - 1);
    EXPECT_EQ(store->readText("Long", "", UserStore::kScriptTextBuffer).size(), UserStore::kScriptTextBuffer - 1);
    EXPECT_EQ(store->find("Long")->size(), 3000u); // the stored value is whole
}

TEST_F(config_UserStore, AFailedWriteKeepsTheOldFileAndLosesNothingLater)
{
    auto store = open();
    ASSERT_TRUE(store->writeInt("A", 1));
    std::string before = test::readFile(m_files, filePath());

    m_files.setFailWrites(true);
    EXPECT_FALSE(store->writeInt("B", 2));
    EXPECT_EQ(test::readFile(m_files, filePath()), before);
    EXPECT_EQ(store->readInt("B", 0), 2); // kept for this run

    m_files.setFailWrites(false);
    // A write stores all values held in memory, so B, which failed before, reaches the disk
    // together with C.
    ASSERT_TRUE(store->writeInt("C", 3));
    auto reread = open();
    EXPECT_EQ(reread->readInt("A", 0), 1);
    EXPECT_EQ(reread->readInt("B", 0), 2);
    EXPECT_EQ(reread->readInt("C", 0), 3);
}

TEST_F(config_UserStore, WriteWithFlushAsksTheDiskToKeepIt)
{
    auto store = open();
    // The third argument asks for the flush; the next call leaves it out and must reach the file
    // system as false.
    store->writeText("AbnormalTerminateFlg", "1", true);
    store->writeText("MusicVolume", "5");
    EXPECT_EQ(m_files.flushes(), (std::vector<bool> {true, false}));
    // An unchanged value with flush is still written and flushed.
    store->writeText("AbnormalTerminateFlg", "1", true);
    EXPECT_EQ(m_files.flushes().back(), true);
}

TEST_F(config_UserStore, DamagedFileIsReadAndRepairedKeepingItsValues)
{
    // The length of 4 is given because the bytes begin with a NUL. Neither the long first line nor
    // the last one has a '=', so Keep is the only entry.
    std::string damaged = std::string("\0\x01\x02\xff", 4) + std::string(100000, 'z') + "\nKeep=yes\nno line end";
    test::writeFile(m_files, filePath(), damaged);
    auto store = open();
    EXPECT_EQ(store->readText("Keep", ""), "yes");
    // The write replaces the file with what was parsed from it, so Keep survives only if reading
    // went on past the damaged line.
    ASSERT_TRUE(store->writeInt("New", 1));
    auto reread = open();
    EXPECT_EQ(reread->readText("Keep", ""), "yes");
    EXPECT_EQ(reread->readInt("New", 0), 1);
}

TEST_F(config_UserStore, AFileThatCannotBeReadIsNeverReplaced)
{
    // A folder where the file should be stands for any file we cannot read.
    m_files.createDirectories(filePath());
    auto store = open();
    EXPECT_EQ(store->readInt("A", 4), 4);
    // An unreadable file differs from a missing one: reads fall back to the default, but a write
    // is refused, since it would replace contents this store has never seen.
    EXPECT_FALSE(store->writeInt("A", 1));
    EXPECT_TRUE(m_files.stat(filePath())->isDirectory);
}

TEST_F(config_UserStore, UnsafeSectionNamesStayInsideTheConfigFolder)
{
    auto store = open("../..", "../../escaped");
    ASSERT_TRUE(store->writeInt("A", 1));
    // Only the slashes are replaced, so "../.." becomes the single folder name ".._..".
    EXPECT_EQ(store->filePath(), configRoot() + "/quoril/.._../.._.._escaped.ini");
    EXPECT_TRUE(test::exists(m_files, store->filePath()));
    EXPECT_FALSE(test::exists(m_files, m_dir.path() + "/escaped.ini"));
}

TEST_F(config_UserStore, RemovingASectionLeavesOtherSections)
{
    auto first = open("GAMES", "ONE");
    auto second = open("GAMES", "TWO");
    first->writeInt("A", 1);
    second->writeInt("B", 2);

    // Removes ONE.ini and the values held in memory. The folder stays because TWO.ini is still in
    // it; removing that section too takes the folder away, but not its parent.
    first->removeSection();
    EXPECT_FALSE(test::exists(m_files, first->filePath()));
    EXPECT_TRUE(test::exists(m_files, first->folderPath()));
    EXPECT_EQ(first->readInt("A", 0), 0);

    second->removeSection();
    EXPECT_FALSE(test::exists(m_files, second->folderPath()));
    EXPECT_TRUE(test::exists(m_files, configRoot() + "/quoril"));
}


// Writer and reader agree on one size: a write that would pass it is
// refused and changes nothing; a larger file from elsewhere is read up to
// the limit and never replaced, so what lies beyond is not lost either.
TEST_F(config_UserStore, NoWritePassesTheSizeTheReaderReads)
{
    const size_t limit = UserStore::kMaxFileBytes;
    size_t fits = 0;
    {
        auto store = open();
        ASSERT_TRUE(store->writeText("A", "1"));
        ASSERT_TRUE(store->writeText("Z", "2"));
        std::string before = test::readFile(m_files, filePath());
        EXPECT_FALSE(store->writeText("Big", std::string(limit, 'x')));
        // write() names the reason for a refusal, where writeText() only returns false.
        EXPECT_EQ(store->write("A", std::string(limit, 'x')), UserStore::Write::TooLarge);
        EXPECT_EQ(store->readText("A", ""), "1") << "the old value stays";
        EXPECT_FALSE(store->find("Big"));
        EXPECT_EQ(test::readFile(m_files, filePath()), before) << "the old file stays";
        // What still fits is written whole and read whole.
        fits = limit - before.size() - std::string_view("Big=\n").size();
        ASSERT_TRUE(store->writeText("Big", std::string(fits, 'y')));
        EXPECT_EQ(test::readFile(m_files, filePath()).size(), limit);
    }
    auto reread = open();
    // find() returns the whole value, where readText() would cut it to its buffer.
    EXPECT_EQ(reread->find("Big")->size(), fits);
    EXPECT_EQ(reread->readText("Z", ""), "2");

    // The value of Huge runs across the limit and Last lies beyond it.
    std::string larger = "First=1\nHuge=" + std::string(limit, 'h') + "\nLast=2\n";
    test::writeFile(m_files, filePath(), larger);
    auto damaged = open();
    EXPECT_EQ(damaged->readText("First", ""), "1");
    EXPECT_FALSE(damaged->find("Huge")) << "a value cut at the limit is not taken";
    EXPECT_FALSE(damaged->writeText("New", "3"));
    EXPECT_EQ(test::readFile(m_files, filePath()), larger);
}

// The temporary file of a write is created exclusively: a link planted at
// the name the old code used is not written through. Temporary files of
// ours left by a killed program are removed by the next write into the
// folder; those of a process still running, and other names, stay.
TEST_F(config_UserStore, TemporaryFilesAreExclusiveAndStaleOnesAreRemoved)
{
    auto store = open();
    ASSERT_TRUE(store->writeInt("A", 1));
    std::string folder = filePath().substr(0, filePath().rfind('/'));
    std::string victim = m_dir.path() + "/victim";
    test::writeFile(m_files, victim, "keep");
    // Carries this process's own id, which is running, so the clean-up has to leave the link alone
    // as well.
    std::string planted = filePath() + ".tmp" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);

    // The stale names need the id of a process that is surely gone. The child exits at once
    // through _exit, which skips the exit handlers it inherited from the test, and it must be
    // waited for, since a zombie still owns its id.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0); // now a process id nobody has
    const std::string dead = std::to_string(child);
    // A stale name is any file name followed by ".tmp" and a dead process id, with or without a
    // '-' and hex digits after it.
    const std::vector<std::string> stale = {"QUORIL_RUNTIME.ini.tmp" + dead, "other.sav.tmp" + dead + "-0123abcd"};
    // Each of these breaks one condition: process 1 and the parent are running, notes.tmp has no
    // id, and the other two have an ending that does not fit the pattern.
    const std::vector<std::string> kept = {"QUORIL_RUNTIME.ini.tmp1", "notes.tmp", "a.tmp" + dead + "x",
        "b.tmp" + dead + "-xyz", "c.tmp" + std::to_string(::getppid())};
    for (const auto& name : stale)
        test::writeFile(m_files, folder + "/" + name, "stale");
    for (const auto& name : kept)
        test::writeFile(m_files, folder + "/" + name, "mine");

    ASSERT_TRUE(store->writeInt("B", 2));
    EXPECT_EQ(test::readFile(m_files, victim), "keep");
    EXPECT_EQ(open()->readInt("B", 0), 2);
    for (const auto& name : stale)
        EXPECT_FALSE(test::exists(m_files, folder + "/" + name)) << name;
    for (const auto& name : kept)
        EXPECT_EQ(test::readFile(m_files, folder + "/" + name), "mine") << name;
    auto left = m_files.listDirectory(folder);
    EXPECT_EQ(left->size(), kept.size() + 2) << "the store file and the planted link; no temporary file of this write";
}

} // namespace
} // namespace quoril::config
