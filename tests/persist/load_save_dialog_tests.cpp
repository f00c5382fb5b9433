// The load/save dialog's pages: slot numbers and labels, titles split into
// chapter and comment, the NEW marks, which rows may be chosen, the preview
// and the page kept for the next dialog.
#include "base/cp932.h"
#include "base/settings_access.h"
#include "persist/load_save_dialog.h"
#include "persist/save_format.h"
#include "persist/save_slots.h"
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace quoril;
using namespace quoril::persist;

namespace {

// Drives LoadSaveDialog against save files in a temporary folder and user settings held in memory.
// The fixture hands the dialog a file system, the settings and a callback that turns slots into
// paths; save() writes through the same mapping, so dialog and test agree on names. A test first
// sets the quick number, the stored page and the files, then opens a dialog, selects rows and
// finishes it. The chosen page reaches the next dialog through the LOADSAVEDLG_NumBase setting.
class UserValues final : public base::SettingsAccess {
public:
    std::map<std::string, int, std::less<>> values;
    int gameInt(std::string_view, int fallback) override { return fallback; }
    std::string gameText(std::string_view, std::string_view fallback) override { return std::string(fallback); }
    int userInt(std::string_view name, int fallback) override
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
    void setUserInt(std::string_view name, int value) override { values[std::string(name)] = value; }
};

class LoadSaveDialogTest : public ::testing::Test {
protected:
    LoadSaveDialogTest()
    {
        // The process id keeps runs going at the same time apart. Tests within one process share
        // the folder name, so leftovers are removed before savedata is made.
        m_dir = std::filesystem::temp_directory_path() / ("quoril-lsd-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "savedata");
    }
    ~LoadSaveDialogTest() override { std::filesystem::remove_all(m_dir); }

    // Reads m_quickNum at the moment of the call, so a test must set it before saving or opening a
    // quick slot.
    std::string pathOf(int32_t slot) { return pathInFolder(m_dir.string(), saveFileName(slot, m_quickNum)); }
    // A save of the slot with the title (UTF-8) and a 2 x 1 thumbnail.
    void save(int32_t slot, const std::string& title)
    {
        SaveHeader header;
        header.title = base::utf8ToCp932(title);
        Thumbnail thumbnail {2, 1, {1, 2, 3, 4, 5, 6}};
        std::vector<FrameRecord> frames {FrameRecord {"START.QRO", {}}};
        std::vector<uint8_t> bytes = encodeSave(header, thumbnail, frames, {}, {}, {});
        // The stream is a temporary closed at the end of this statement, so the file is complete
        // before a dialog reads it.
        std::ofstream(pathOf(slot), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    LoadSaveDialog open(bool load, int32_t marked = -1)
    {
        return LoadSaveDialog({m_files, m_settings, [this](int32_t slot) { return pathOf(slot); }}, load, marked);
    }

    std::filesystem::path m_dir;
    platform::PosixFileSystem m_files;
    UserValues m_settings;
    int32_t m_quickNum = 0;
};

TEST_F(LoadSaveDialogTest, SaveModeOffersEveryNumberedRowOnTenPages)
{
    // A stored page of the last and quick saves opens page 1 for a save.
    m_settings.values["LOADSAVEDLG_NumBase"] = 1101;
    LoadSaveDialog d = open(false);
    EXPECT_EQ(d.tabs().size(), 10u);
    EXPECT_EQ(d.currentTab(), 0);
    EXPECT_EQ(d.rows()[0][0], "  1");
    // Page 3 lists slots 301..310 labelled 21..30.
    d.selectTab(2);
    // Tab 2, row 4 has the label 2 * 10 + 4 + 1 = 25 and the slot 301 + 4 = 305.
    EXPECT_EQ(d.rows()[4][0], " 25");
    EXPECT_EQ(d.rows()[9][0], " 30");
    d.selectRow(5);
    EXPECT_TRUE(d.okEnabled()) << "an empty slot can be saved into";
    EXPECT_EQ(d.finish(true), 306);
    EXPECT_EQ(m_settings.values["LOADSAVEDLG_NumBase"], 301);
    EXPECT_EQ(open(false).currentTab(), 2) << "the next dialog opens on that page";
}

TEST_F(LoadSaveDialogTest, LoadModeListsTitlesDatesAndTheMarkedSlot)
{
    // The ∵ sign parts chapter from comment; a title without it, as in slot 307, goes whole into
    // the comment column.
    save(306, "第一章∵森の中");
    save(307, "only a comment");
    m_settings.values["LOADSAVEDLG_NumBase"] = 301;
    LoadSaveDialog d = open(true, 306);
    EXPECT_EQ(d.tabs().size(), 11u);
    ASSERT_EQ(d.currentTab(), 2);
    // r is read again after selectRow(5), so the test relies on a selection leaving the rows in
    // place.
    const std::vector<std::string>& r = d.rows()[5];
    EXPECT_EQ(r[1], "第一章");
    EXPECT_EQ(r[2], "森の中");
    EXPECT_FALSE(r[3].empty()) << "the file's date";
    EXPECT_EQ(r[4], "NEW");
    EXPECT_EQ(d.rows()[6][1], "");
    EXPECT_EQ(d.rows()[6][2], "only a comment");
    EXPECT_EQ(d.rows()[6][4], "");
    d.selectRow(5);
    EXPECT_TRUE(d.okEnabled());
    EXPECT_EQ(d.details(), (std::vector<std::string> {"第一章", "森の中", r[3]}));
    EXPECT_EQ(d.preview().width, 2);
    EXPECT_EQ(d.preview().pixels.size(), 6u);
    d.selectRow(4);
    EXPECT_FALSE(d.okEnabled()) << "a missing file cannot be loaded";
    EXPECT_EQ(d.preview().width, 0);
    EXPECT_EQ(d.finish(true), -1);

    // Row 5 is slot 306, which can be loaded, so the -1 below comes from the cancel and not from
    // an empty row.
    LoadSaveDialog again = open(true);
    again.selectRow(5);
    EXPECT_EQ(again.finish(false), -1) << "a cancel chooses nothing";
}

TEST_F(LoadSaveDialogTest, LastAndQuickPage)
{
    // Must come before the saves: with 7, slot 10003 is written as quick file 7.
    m_quickNum = 7;
    save(kLastSaveSlot, "auto");
    save(10003, "newest quick");
    // No slot is marked here, so the NEW on Auto and Q 01 does not depend on the marked argument.
    LoadSaveDialog d = open(true);
    d.selectTab(10);
    const auto& rows = d.rows();
    struct Case {
        int row;
        const char* label;
        const char* isNew;
        bool choosable;
        int32_t slot;
    } const cases[] = {
        {0, "Auto", "NEW", true, kLastSaveSlot},
        {1, "", "", false, -1},
        {2, "Q 01", "NEW", true, 10003},
        {3, "Q 02", "", false, -1},
        {9, "Q 08", "", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows[static_cast<size_t>(c.row)][0], c.label) << c.row;
        EXPECT_EQ(rows[static_cast<size_t>(c.row)][4], c.isNew) << c.row;
        d.selectRow(c.row);
        EXPECT_EQ(d.okEnabled(), c.choosable) << c.row;
    }
    EXPECT_EQ(rows[2][2], "newest quick") << "slot 10003 is quick file QuickNum";
    // The loop ended on row 9, which cannot be chosen, so a loadable row is selected again before
    // finishing.
    d.selectRow(0);
    EXPECT_EQ(d.finish(true), kLastSaveSlot);
    EXPECT_EQ(m_settings.values["LOADSAVEDLG_NumBase"], 1101);
    EXPECT_EQ(LoadSaveDialog::slotOf(10, 9), 10010);
}

} // namespace
