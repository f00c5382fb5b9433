// The file chooser without a screen: filter strings as callers pass them,
// names and paths, the sorted listing, and what Return does with a name,
// against a real temporary folder.
#include "platform/file_chooser.h"
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace quoril::platform;

namespace {

// Drives the chooser by plain calls and compares what it lists, names and returns with fixed
// expectations. The first tests take the text helpers alone: filter parsing and matching, default
// extensions and paths. The rest build a folder tree on disk for one test at a time and put a
// FileChooser over it, where setName, moveSelection, enter and up change its state and accept or
// activate yields a ChooserOutcome. Several steps lean on the folder, filter or highlight left by
// the step before, so their order matters.
TEST(FileFilterText, PairsLabelsAndPatterns)
{
    struct Case {
        std::string text;
        std::vector<FileFilter> expected;
    };
    // A trailing bar adds no empty pair, and text without a usable pair still gives one filter
    // that matches everything. The length 13 of the zero-separated form counts Saves and its zero
    // (6), *.sav and its zero (6) and the last zero; without it the string would end after Saves.
    const Case cases[] = {
        {"ゲームデータ (*.sav)|*.sav", {{"ゲームデータ (*.sav)", {"*.sav"}}}},
        {"Save Files (*.sav)|*.sav|", {{"Save Files (*.sav)", {"*.sav"}}}},
        // A label alone lends its parentheses as the pattern.
        {"TXT Files (*.TXT)", {{"TXT Files (*.TXT)", {"*.TXT"}}}},
        {"Pictures|*.bmp; *.png|All files|*.*", {{"Pictures", {"*.bmp", "*.png"}}, {"All files", {"*.*"}}}},
        {std::string("Saves\0*.sav\0\0", 13), {{"Saves", {"*.sav"}}}},
        {"Everything", {{"Everything", {"*"}}}},
        {"", {{"*", {"*"}}}},
        {"||", {{"*", {"*"}}}},
    };
    for (const Case& c : cases) {
        std::vector<FileFilter> got = parseFileFilter(c.text);
        // Stops here on a wrong count, since the loop below indexes the expected list by the size
        // of the parsed one.
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].label, c.expected[i].label) << c.text;
            EXPECT_EQ(got[i].patterns, c.expected[i].patterns) << c.text;
        }
    }
}

TEST(FileFilterText, MatchesNamesInAnyCase)
{
    struct Case {
        std::vector<std::string> patterns;
        std::string name;
        bool matches;
    };
    // The pattern has to cover the whole name: *.sav fails on old.sav.bak, and *a*b*c on xaybzcq
    // because of the q after the c. *.* is taken as everything, so README matches without a dot.
    const Case cases[] = {
        {{"*.sav"}, "quoril_0001.sav", true},
        {{"*.sav"}, "QUICK.SAV", true},
        {{"*.TXT"}, "notes.txt", true},
        {{"*.sav"}, "old.sav.bak", false},
        {{"*.sav"}, "sav", false},
        {{"*.*"}, "README", true},
        {{"?.sav"}, "a.sav", true},
        {{"?.sav"}, "ab.sav", false},
        {{"*.bmp", "*.png"}, "shot.png", true},
        {{"*a*b*c"}, "xaybzc", true},
        {{"*a*b*c"}, "xaybzcq", false},
        {{"セーブ*"}, "セーブ（1）.sav", true},
    };
    // One matching pattern is enough, as shot.png shows against *.bmp and *.png.
    for (const Case& c : cases)
        EXPECT_EQ(filterMatches({"", c.patterns}, c.name), c.matches) << c.patterns[0] << " " << c.name;
}

TEST(ChooserNames, DefaultExtensionOnlyWhenNoneIsTyped)
{
    struct Case {
        std::string name, extension, expected;
    };
    // A dot at either end of the name is not an extension: "game." becomes game.sav without a
    // double dot, and .hidden still gets its .sav. The extension may bring its own dot, and an
    // empty one adds nothing, not even a dot.
    const Case cases[] = {
        {"game", "sav", "game.sav"},
        {"game.sav", "sav", "game.sav"},
        {"game.txt", "sav", "game.txt"},
        {"game.", "sav", "game.sav"},
        {".hidden", "sav", ".hidden.sav"},
        {"game", ".sav", "game.sav"},
        {"game", "", "game"},
        {"データ（26年12月21日）", "sav", "データ（26年12月21日）.sav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withDefaultExtension(c.name, c.extension), c.expected) << c.name << " + " << c.extension;
}

TEST(ChooserNames, PathsJoinNormaliseAndStepUp)
{
    struct Case {
        std::string folder, name, joined;
    };
    // A name that starts with a slash replaces the folder. Steps up stop at the root, so ../../a
    // from / gives /a.
    const Case joins[] = {
        {"/home/p/game", "a.sav", "/home/p/game/a.sav"},
        {"/home/p/game/", "sub/a.sav", "/home/p/game/sub/a.sav"},
        {"/home/p/game", "../other/./a.sav", "/home/p/other/a.sav"},
        {"/home/p/game", "/tmp//x.sav", "/tmp/x.sav"},
        {"/", "a", "/a"},
        {"/", "../../a", "/a"},
        {"/home/p", ".", "/home/p"},
    };
    for (const Case& c : joins)
        EXPECT_EQ(joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    EXPECT_EQ(parentFolder("/home/p/game"), "/home/p");
    // A slash at the end is not a level of its own: both spellings go up to /home/p.
    EXPECT_EQ(parentFolder("/home/p/game/"), "/home/p");
    EXPECT_EQ(parentFolder("/home"), "/");
    EXPECT_EQ(parentFolder("/"), "/");
    // Dropping the single dot leaves /a/b/../c//, the double dot takes b away, and the empty parts
    // at the end vanish.
    EXPECT_EQ(normalisePath("/a/./b/../c//"), "/a/c");
}

// A game's save folder: saves in two cases, another file, folders, a
// hidden file and folder, and a FIFO with a save's name.
class ChooserFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests running at the same time out of each other's
        // folders.
        m_root = std::filesystem::temp_directory_path() /
            ("quoril-chooser-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder under the same name, and its
        // files would show up in the lists.
        std::filesystem::remove_all(m_root);
        for (const char* dir : {"zeta", "Alpha", ".git", "zeta/deeper"})
            std::filesystem::create_directories(m_root / dir);
        // The folders must exist first: ofstream creates a file but not the folder it goes in.
        for (const char* file : {"b.sav", "A.sav", "notes.txt", ".hidden.sav", "zeta/inner.sav", "Alpha/セーブ.sav"})
            std::ofstream(m_root / file) << "x";
        ::mkfifo((m_root / "pipe.sav").c_str(), 0600);
        m_path = m_root.string();
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // Folders get a slash at the end, so one comparison checks names, kinds and order together.
    std::vector<std::string> shown(const FileChooser& chooser)
    {
        std::vector<std::string> out;
        for (const ChooserEntry& e : chooser.entries())
            out.push_back(e.name + (e.folder ? "/" : ""));
        return out;
    }

    std::filesystem::path m_root;
    std::string m_path;
    // Built without a base folder, so the tests give it absolute paths; the relative start is
    // tested with another one, built on m_path.
    PosixFileSystem m_files;
};

TEST_F(ChooserFolder, ListsFoldersFirstThenFilteredFilesByName)
{
    // The filter removes notes.txt. The hidden .hidden.sav and the FIFO pipe.sav fit the pattern
    // and are left out all the same.
    FileChooser chooser(m_files, ChooserMode::Save, "ゲームデータ (*.sav)|*.sav", "sav", m_path, "proposed.sav");
    EXPECT_EQ(chooser.folder(), m_path);
    EXPECT_EQ(shown(chooser), (std::vector<std::string> {"Alpha/", "zeta/", "A.sav", "b.sav"}));
    EXPECT_EQ(chooser.name(), "proposed.sav");

    // Folders are listed whatever the filter, or the player could not reach the files below them.
    // The upper-case pattern still finds notes.txt.
    FileChooser text(m_files, ChooserMode::Open, "TXT Files (*.TXT)", "txt", m_path, "");
    EXPECT_EQ(shown(text), (std::vector<std::string> {"Alpha/", "zeta/", "notes.txt"}));

    FileChooser two(m_files, ChooserMode::Open, "Saves|*.sav|All|*", "sav", m_path, "");
    // The index counts from 0, so 1 is All, and the list follows at once. Even * brings in neither
    // the hidden entries nor the FIFO.
    two.setFilterIndex(1);
    EXPECT_EQ(shown(two), (std::vector<std::string> {"Alpha/", "zeta/", "A.sav", "b.sav", "notes.txt"}));
}

TEST_F(ChooserFolder, StartsInTheNearestExistingFolder)
{
    // Neither gone nor further exists, so the start climbs two levels to zeta.
    FileChooser missing(m_files, ChooserMode::Save, "", "sav", m_path + "/zeta/gone/further", "");
    EXPECT_EQ(missing.folder(), m_path + "/zeta");
    FileChooser file(m_files, ChooserMode::Save, "", "sav", m_path + "/b.sav", "");
    EXPECT_EQ(file.folder(), m_path) << "a file's folder is shown";

    // A relative start folder is resolved against the file system's base, here the test folder,
    // and zeta/.. cancels out.
    PosixFileSystem here(m_path);
    FileChooser relative(here, ChooserMode::Save, "", "sav", "zeta/../Alpha", "");
    EXPECT_EQ(relative.folder(), m_path + "/Alpha");
    EXPECT_EQ(shown(relative), (std::vector<std::string> {"セーブ.sav"}));
}

TEST_F(ChooserFolder, EntersFoldersAndStepsUp)
{
    FileChooser chooser(m_files, ChooserMode::Open, "*.sav|*.sav", "sav", m_path, "");
    EXPECT_TRUE(chooser.enter("zeta"));
    EXPECT_EQ(chooser.folder(), m_path + "/zeta");
    EXPECT_EQ(shown(chooser), (std::vector<std::string> {"deeper/", "inner.sav"}));
    EXPECT_FALSE(chooser.enter("inner.sav")) << "a file is no folder";
    EXPECT_FALSE(chooser.enter("nowhere"));
    // The two failed calls left the chooser where it was, so a caller can carry on after false.
    EXPECT_EQ(chooser.folder(), m_path + "/zeta");
    chooser.up();
    EXPECT_EQ(chooser.folder(), m_path);

    FileChooser top(m_files, ChooserMode::Open, "", "", "/", "");
    // The root has no parent, so going up stays there.
    top.up();
    EXPECT_EQ(top.folder(), "/");
}

// What Return does with the name field, saving and opening.
TEST_F(ChooserFolder, ReturnWithATypedName)
{
    using Kind = ChooserOutcome::Kind;
    struct Case {
        ChooserMode mode;
        std::string typed;
        Kind kind;
        std::string path; // below the test folder; empty: not checked
    };
    // A folder's name wins over the default extension: zeta is entered, not saved as zeta.sav. A
    // slash at the end asks for a folder, so nofolder/ is refused. When saving, b becomes b.sav,
    // which exists and needs a confirmation; pipe.sav asks too, although the list hides it. When
    // opening, the path comes back as spelt on disk: alpha/セーブ gives /Alpha/セーブ.sav. The .. case
    // leaves its path unchecked because it lies above the test folder.
    const Case cases[] = {
        {ChooserMode::Save, "new", Kind::Chosen, "/new.sav"},
        {ChooserMode::Save, "new.dat", Kind::Chosen, "/new.dat"},
        {ChooserMode::Save, "b", Kind::ConfirmOverwrite, "/b.sav"},
        {ChooserMode::Save, "b.sav", Kind::ConfirmOverwrite, "/b.sav"},
        {ChooserMode::Save, "pipe.sav", Kind::ConfirmOverwrite, "/pipe.sav"},
        // Another case is another file on this system.
        {ChooserMode::Save, "B.sav", Kind::Chosen, "/B.sav"},
        {ChooserMode::Save, "zeta", Kind::Entered, "/zeta"},
        {ChooserMode::Save, "zeta/", Kind::Entered, "/zeta"},
        {ChooserMode::Save, "zeta/inner", Kind::ConfirmOverwrite, "/zeta/inner.sav"},
        {ChooserMode::Save, "zeta/deeper/x", Kind::Chosen, "/zeta/deeper/x.sav"},
        {ChooserMode::Save, "missing/x", Kind::Refused, ""},
        {ChooserMode::Save, "nofolder/", Kind::Refused, ""},
        {ChooserMode::Save, "", Kind::Stay, ""},
        {ChooserMode::Save, "   ", Kind::Stay, ""},
        {ChooserMode::Save, "*.txt", Kind::Filtered, ""},
        {ChooserMode::Open, "b", Kind::Chosen, "/b.sav"},
        {ChooserMode::Open, "B.SAV", Kind::Chosen, "/b.sav"},
        {ChooserMode::Open, "notes.txt", Kind::Chosen, "/notes.txt"},
        {ChooserMode::Open, "alpha/セーブ", Kind::Chosen, "/Alpha/セーブ.sav"},
        {ChooserMode::Open, "missing", Kind::Refused, ""},
        {ChooserMode::Open, "missing.sav", Kind::Refused, ""},
        {ChooserMode::Open, "pipe.sav", Kind::Refused, ""},
        {ChooserMode::Open, "zeta", Kind::Entered, "/zeta"},
        {ChooserMode::Open, "..", Kind::Entered, ""},
    };
    for (const Case& c : cases) {
        const char* mode = c.mode == ChooserMode::Save ? "save " : "open ";
        // A new chooser for each case, because an entered folder or a typed filter would carry
        // over into the next.
        FileChooser chooser(m_files, c.mode, "ゲームデータ (*.sav)|*.sav", "sav", m_path, "proposed.sav");
        chooser.setName(c.typed);
        ChooserOutcome out = chooser.accept();
        EXPECT_EQ(out.kind, c.kind) << mode << c.typed;
        if (!c.path.empty()) {
            EXPECT_EQ(out.path, m_path + c.path) << mode << c.typed;
        }
        // A refusal and a question need words for the player; the other kinds are not checked for
        // a message.
        if (c.kind == Kind::Refused || c.kind == Kind::ConfirmOverwrite) {
            EXPECT_FALSE(out.message.empty()) << mode << c.typed;
        }
        if (c.kind == Kind::Entered) {
            // The outcome names the folder just entered, and the chooser is already there.
            EXPECT_EQ(chooser.folder(), out.path) << mode << c.typed;
            // The field held the folder's name; the proposal comes back.
            EXPECT_EQ(chooser.name(), "proposed.sav") << mode << c.typed;
        }
    }

    // An absolute path stands alone, wherever the chooser is.
    FileChooser chooser(m_files, ChooserMode::Save, "", "sav", m_path + "/Alpha", "");
    // deeper/.. cancels out and the extension is added, which leaves zeta/new.sav; Alpha, where
    // the chooser stands, plays no part.
    chooser.setName(m_path + "/zeta/deeper/../new");
    EXPECT_EQ(chooser.accept().path, m_path + "/zeta/new.sav");
    // A pattern filters the list and stays in the field.
    chooser.setName("*.sav; *.txt");
    // Return changes the list here and picks no file. The checks below rest on that filter, so a
    // failure stops the test.
    ASSERT_EQ(chooser.accept().kind, ChooserOutcome::Kind::Filtered);
    // The chosen path above did not move the chooser out of Alpha, so one step up reaches the test
    // folder. The typed filter outlives the move: notes.txt is listed beside the saves.
    chooser.up();
    EXPECT_EQ(shown(chooser), (std::vector<std::string> {"Alpha/", "zeta/", "A.sav", "b.sav", "notes.txt"}));
    EXPECT_EQ(chooser.name(), "*.sav; *.txt");
}

// The list and the field together: a highlighted folder is entered by
// Return until the player types again; a file fills the field.
TEST_F(ChooserFolder, ReturnWithTheHighlightedEntry)
{
    FileChooser chooser(m_files, ChooserMode::Save, "*.sav|*.sav", "sav", m_path, "mine");
    // Nothing is highlighted at first, so one step down lands on entry 0.
    chooser.moveSelection(1); // Alpha/
    EXPECT_EQ(chooser.selected(), 0);
    EXPECT_EQ(chooser.name(), "mine") << "a folder leaves the name alone";
    chooser.moveSelection(1); // zeta/
    // The field still says mine, but the highlighted zeta wins, since nothing was typed after the
    // highlight moved.
    ChooserOutcome out = chooser.accept();
    EXPECT_EQ(out.kind, ChooserOutcome::Kind::Entered);
    EXPECT_EQ(chooser.folder(), m_path + "/zeta");
    // The highlight belonged to the old list; -1 stands for none.
    EXPECT_EQ(chooser.selected(), -1);

    chooser.moveSelection(1); // deeper/
    chooser.setName("mine2"); // typing wins over the highlight
    // The name is taken because setName came after the move to deeper. zeta/mine2.sav does not
    // exist, so no confirmation is asked.
    out = chooser.accept();
    EXPECT_EQ(out.kind, ChooserOutcome::Kind::Chosen);
    EXPECT_EQ(out.path, m_path + "/zeta/mine2.sav");

    // The list has two entries, so five steps end on the last, index 1.
    chooser.moveSelection(5); // kept within the list: inner.sav
    EXPECT_EQ(chooser.selected(), 1);
    EXPECT_EQ(chooser.name(), "inner.sav");
    EXPECT_EQ(chooser.accept().kind, ChooserOutcome::Kind::ConfirmOverwrite);
    // Upwards the highlight stops at the first entry and does not fall back to -1.
    chooser.moveSelection(-9);
    EXPECT_EQ(chooser.selected(), 0);

    // A double click: a folder opens, a file is chosen (opening) or asks
    // before it is overwritten (saving).
    FileChooser open(m_files, ChooserMode::Open, "*.sav|*.sav", "sav", m_path, "");
    // The list is Alpha/, zeta/, A.sav, b.sav, so 3 is b.sav. Choosing a file leaves the list as
    // it was, and the second call can use the same index.
    EXPECT_EQ(open.activate(3).kind, ChooserOutcome::Kind::Chosen);
    EXPECT_EQ(open.activate(3).path, m_path + "/b.sav");
    // This call changes the folder and with it the list, so it has to come after the two on index
    // 3.
    EXPECT_EQ(open.activate(1).kind, ChooserOutcome::Kind::Entered);
    // zeta lists two entries, so 7 points past the end and nothing is opened.
    EXPECT_EQ(open.activate(7).kind, ChooserOutcome::Kind::Stay);
}

} // namespace
