// Filling the load/save dialog's pages and following its selection.
#include "persist/load_save_dialog.h"

#include "base/cp932.h"
#include "base/settings_access.h"
#include "base/sjis_text.h"
#include "persist/save_file_info.h"
#include "persist/save_slots.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>

namespace quoril::persist {

namespace {

constexpr char kBaseKey[] = "LOADSAVEDLG_NumBase";
constexpr int kFirstBase = 101;
constexpr int kQuickBase = 1101;
constexpr char kNew[] = "NEW";

// Each normal page starts 100 slots after the one before: page 0 at 101, page 2 at 301. The quick
// page's base is used only as its stored page marker; slotOf() gives its real slots.
int baseOf(int page) { return page == LoadSaveDialog::kPages ? kQuickBase : 100 * page + kFirstBase; }

// A title splits at its first "∵" into the chapter title and the comment;
// without one it is all comment.
void splitTitle(const std::string& title, std::string& chapter, std::string& comment)
{
    // The title is in CP932, so the mark is converted before the search.
    std::string mark = base::utf8ToCp932("∵");
    long at = base::findTextNoCase(title, mark);
    if (at < 0) {
        chapter.clear();
        comment = title;
        return;
    }
    // The search gives a position in characters, while substr needs bytes, and CP932 characters
    // take one or two. Skipping mark.size() bytes drops the whole mark from the comment.
    size_t byte = base::byteOffsetOfChar(title, static_cast<size_t>(at));
    chapter = title.substr(0, byte);
    comment = title.substr(byte + mark.size());
}

} // namespace

LoadSaveDialog::LoadSaveDialog(Services services, bool loadMode, int32_t markedSlot)
    : m_s(std::move(services)), m_load(loadMode), m_marked(markedSlot)
{
    int base = m_s.settings.userInt(kBaseKey, kFirstBase);
    // Save mode has no quick page, so a base remembered from it in load mode returns to the first
    // page rather than being clamped to the last.
    if (!m_load && base > kQuickBase - 1)
        base = kFirstBase;
    // A stored value that names no page opens the nearest one.
    m_page = std::clamp(base / 100 - 1, 0, m_load ? kPages : kPages - 1);
    fill();
}

int32_t LoadSaveDialog::slotOf(int page, int row)
{
    // Row 3 of page 2 is slot 304. The quick page maps row 0 to the last save, row 1 to a blank
    // line and row 2 onwards to 10003 and up.
    if (page != kPages)
        return baseOf(page) + row;
    if (row == 0)
        return kLastSaveSlot;
    if (row == 1)
        return kBlankSlot;
    return 10003 + (row - 2);
}

std::string LoadSaveDialog::title() const { return m_load ? "データのロード" : "データのセーブ"; }
std::string LoadSaveDialog::prompt() const
{
    return m_load ? "ロードするデータを選択してください" : "セーブする場所を選択してください";
}
std::string LoadSaveDialog::okText() const { return m_load ? "ロード" : "セーブ"; }
std::string LoadSaveDialog::cancelText() const { return "取消"; }

std::vector<std::string> LoadSaveDialog::tabs() const
{
    std::vector<std::string> out;
    for (int p = 1; p <= kPages; ++p)
        out.push_back("Page " + std::to_string(p));
    if (m_load)
        out.push_back("Auto / Quick");
    return out;
}

std::vector<platform::ListDialog::Column> LoadSaveDialog::columns() const
{
    return {{"No", 40}, {"章題", 160}, {"コメント", 240}, {"日時", 120}, {"NEW", 40}};
}

void LoadSaveDialog::selectTab(int tab)
{
    int last = m_load ? kPages : kPages - 1;
    // Save mode leaves out the quick page, so its last index is one lower.
    m_page = std::clamp(tab, 0, last);
    fill();
}

// Rows and slots are filled side by side, because selectRow() uses one row index for both.
// Clearing the selection at the end also drops the preview and OK state of the previous page.
void LoadSaveDialog::fill()
{
    m_rows.clear();
    m_slots.clear();
    for (int row = 0; row < kRows; ++row) {
        int32_t slot = slotOf(m_page, row);
        std::string label;
        if (m_page != kPages) {
            char number[8];
            // The number shown is not the slot number: row 3 of page 2 reads 24, while its slot is
            // 304.
            std::snprintf(number, sizeof number, "%3d", 10 * m_page + 1 + row);
            label = number;
        } else if (row == 0) {
            label = "Auto";
        } else if (row >= 2) {
            char number[8];
            std::snprintf(number, sizeof number, "Q %02d", row - 1);
            label = number;
        }
        std::string title, chapter, comment, date;
        // The blank line has no file, so its texts stay empty, and its empty date keeps it from
        // being loaded.
        if (slot != kBlankSlot) {
            std::string path = m_s.pathOf(slot);
            title = savedTitle(m_s.files, path);
            splitTitle(title, chapter, comment);
            date = savedTimeText(m_s.files, path);
        }
        // On the last and quick page: the last save when it has a title,
        // the newest quick save when it exists.
        bool isNew = m_page == kPages ? (row == 0 && !title.empty()) || (row == 2 && !date.empty()) : slot == m_marked;
        // Splitting is done on the CP932 text, and the parts become UTF-8 only here, for display.
        m_rows.push_back({label, base::cp932ToUtf8(chapter), base::cp932ToUtf8(comment), date, isNew ? kNew : ""});
        m_slots.push_back(slot);
    }
    selectRow(-1);
}

void LoadSaveDialog::selectRow(int row)
{
    // A row outside the list counts as no selection.
    if (row < -1 || row >= static_cast<int>(m_rows.size()))
        row = -1;
    m_selected = row;
    int32_t slot = row < 0 ? -1 : m_slots[static_cast<size_t>(row)];
    // Choosing the shown slot again keeps its preview without reading the file again. Clearing
    // with -1 is let through, so the next choice after fill() is always loaded.
    if (slot == m_shownSlot && row >= 0)
        return;
    m_shownSlot = slot;
    m_preview = {};
    m_okEnabled = false;
    m_candidate = -1;
    if (row < 0) {
        m_details = {"", "", ""};
        return;
    }
    const std::vector<std::string>& r = m_rows[static_cast<size_t>(row)];
    m_details = {r[1], r[2], r[3]};
    // The date column doubles as the sign that a save exists. Loading needs one, while saving
    // accepts an empty slot too.
    bool exists = !r[3].empty();
    if (!m_load || exists) {
        m_okEnabled = true;
        m_candidate = slot;
        if (slot != kBlankSlot) {
            // An unreadable file or one without a thumbnail only leaves the preview empty; OK
            // stays enabled.
            if (auto bytes = platform::readWholeFile(m_s.files, m_s.pathOf(slot))) {
                Thumbnail t = thumbnailOf(*bytes);
                if (t.held())
                    m_preview = {static_cast<int>(t.width), static_cast<int>(t.height), std::move(t.pixels)};
            }
        }
    }
}

// The page is remembered even when the dialog is cancelled. The result is -1 for a cancel or when
// the selected row cannot be used.
int32_t LoadSaveDialog::finish(bool ok)
{
    m_s.settings.setUserInt(kBaseKey, baseOf(m_page));
    return ok && m_okEnabled ? m_candidate : -1;
}

} // namespace quoril::persist
