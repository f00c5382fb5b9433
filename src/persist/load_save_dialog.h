// The load/save dialog's contents: ten pages of ten numbered slots (and in
// load mode a page of the last and the quick saves) with their chapter
// titles, comments and dates, the "NEW" mark, the preview of the selected
// slot's thumbnail, and the page kept in "LOADSAVEDLG_NumBase".
#pragma once

#include "platform/list_dialog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quoril::platform {
class FileSystem;
}
namespace quoril::base {
class SettingsAccess;
}

namespace quoril::persist {

class LoadSaveDialog final : public platform::ListDialog {
public:
    struct Services {
        platform::FileSystem& files;
        base::SettingsAccess& settings;
        // The file-system path of a slot's file.
        std::function<std::string(int32_t slot)> pathOf;
    };

    static constexpr int kPages = 10;
    static constexpr int kRows = 10;
    // The blank row of the last and quick page: a slot that names no file.
    static constexpr int32_t kBlankSlot = 1102;

    // Opens on the page kept from the last dialog (a save opens the first
    // page instead of the last and quick one).
    LoadSaveDialog(Services services, bool loadMode, int32_t markedSlot);

    // The slot of a row of a page (page 10 is the last and quick page).
    static int32_t slotOf(int page, int row);

    std::string title() const override;
    std::string prompt() const override;
    std::string okText() const override;
    std::string cancelText() const override;
    std::vector<std::string> tabs() const override;
    std::vector<Column> columns() const override;
    int currentTab() const override { return m_page; }
    void selectTab(int tab) override;
    const std::vector<std::vector<std::string>>& rows() const override { return m_rows; }
    int selectedRow() const override { return m_selected; }
    void selectRow(int row) override;
    std::vector<std::string> details() const override { return m_details; }
    const Preview& preview() const override { return m_preview; }
    bool okEnabled() const override { return m_okEnabled; }

    // The dialog has ended (OK or not): the chosen slot, or -1; the page is
    // kept for the next dialog.
    int32_t finish(bool ok);

private:
    void fill();

    Services m_s;
    bool m_load;
    int32_t m_marked;
    int m_page = 0;
    std::vector<std::vector<std::string>> m_rows;
    std::vector<int32_t> m_slots;
    int m_selected = -1;
    int32_t m_shownSlot = -1;
    int32_t m_candidate = -1;
    bool m_okEnabled = false;
    std::vector<std::string> m_details {"", "", ""};
    Preview m_preview;
};

} // namespace quoril::persist
