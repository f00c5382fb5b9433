// The ImGui file chooser: drawing and keys; what the names and paths mean
// is the FileChooser's.
#include "platform/sdl/sdl_file_chooser.h"

#include "platform/sdl/sdl_dialog_window.h"
#include "platform/sdl/sdl_window.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace quoril::platform {

namespace {

// The labels the dialog shows besides the caller's texts.
constexpr const char* kPlaceLabel = "場所:";
constexpr const char* kUpLabel = "上へ";
constexpr const char* kNameLabel = "ファイル名:";
constexpr const char* kTypeLabel = "ファイルの種類:";
constexpr const char* kSaveLabel = "保存";
constexpr const char* kOpenLabel = "開く";
constexpr const char* kCancelLabel = "キャンセル";
constexpr const char* kEmptyFolder = "（このフォルダーには何もありません）";
constexpr const char* kEllipsis = "…";

// The wanted size; beginDialogWindow shrinks it to leave 16 pixels on each side, so a screen 400
// pixels high gives 400 - 32 = 368.
constexpr float kDialogWidth = 600.0f;
constexpr float kDialogHeight = 430.0f;
// Rows the list moves for Page Up and Page Down.
constexpr int kPageRows = 10;

// Counts the repeats of a held key, so that the selection keeps moving while an arrow is down.
bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); }
// Ignores repeats, so that a held Enter or Escape acts once.
bool pressedOnce(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// The text cut at the front with "…" so that it fits the width.
std::string elideFront(const std::string& text, float width)
{
    if (ImGui::CalcTextSize(text.c_str()).x <= width)
        return text;
    // Cutting from the front keeps the innermost folders, the part of a path that tells most.
    size_t start = 0;
    while (start < text.size()) {
        // Step over one UTF-8 character.
        ++start;
        // Bytes of the form 10xxxxxx continue a character. For "場" (E5 A0 B4) the step above
        // passes E5 and this loop A0 and B4, so a cut never splits a character.
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            ++start;
        std::string cut = kEllipsis + text.substr(start);
        if (ImGui::CalcTextSize(cut.c_str()).x <= width)
            return cut;
    }
    // Not even the ellipsis alone fits; it is returned all the same, so the result may be wider
    // than asked.
    return kEllipsis;
}

// A small folder or page drawn before an entry's name.
void drawIcon(ImDrawList* draw, ImVec2 at, float size, bool folder)
{
    // At size 16 the folder is 14.4 wide and 11.52 high, and starts 2.24 below the top to sit in
    // the middle of the line.
    const float w = size * 0.9f, h = size * 0.72f;
    const float y = at.y + (size - h) * 0.5f;
    if (folder) {
        const ImU32 body = IM_COL32(232, 190, 80, 255), edge = IM_COL32(170, 130, 40, 255);
        // The tab: a strip around the top edge, whose lower half the body then covers.
        draw->AddRectFilled(ImVec2(at.x, y - 2), ImVec2(at.x + w * 0.45f, y + 2), body, 1.5f);
        draw->AddRectFilled(ImVec2(at.x, y), ImVec2(at.x + w, y + h), body, 1.5f);
        draw->AddRect(ImVec2(at.x, y), ImVec2(at.x + w, y + h), edge, 1.5f);
    } else {
        const float pw = size * 0.66f, ph = size * 0.86f;
        // The narrower page is centred in the folder's width, so that both icons line up in a
        // column.
        const float px = at.x + (w - pw) * 0.5f, py = at.y + (size - ph) * 0.5f;
        draw->AddRectFilled(ImVec2(px, py), ImVec2(px + pw, py + ph), IM_COL32(255, 255, 255, 255));
        draw->AddRect(ImVec2(px, py), ImVec2(px + pw, py + ph), IM_COL32(120, 120, 140, 255));
        for (int line = 1; line <= 3; ++line) {
            // Dividing by 4.5 puts the three lines at about 22, 44 and 67 percent of the page's
            // height, leaving the bottom free.
            float ly = py + ph * static_cast<float>(line) / 4.5f + 1;
            draw->AddLine(ImVec2(px + 2, ly), ImVec2(px + pw - 2, ly), IM_COL32(170, 170, 190, 255));
        }
    }
}

} // namespace

SdlFileChooser::SdlFileChooser(SdlWindow& window, Dialogs& boxes, FileChooser& chooser, std::string title)
    : m_window(window), m_boxes(boxes), m_chooser(chooser), m_title(std::move(title))
{
    // ImGui shows only what stands before "##" but takes the whole string as the id, so the title
    // stays as the caller wrote it.
    m_popupId = m_title + "##quoril-file-chooser";
}

std::optional<std::string> SdlFileChooser::run()
{
    // Gathers every fixed text the dialog can draw, so that its glyphs are requested before the
    // first frame.
    std::string labels = std::string(kPlaceLabel) + kUpLabel + kNameLabel + kTypeLabel + kSaveLabel + kOpenLabel +
        kCancelLabel + kEmptyFolder + kEllipsis + m_title;
    for (const FileFilter& f : m_chooser.filters())
        labels += f.label;
    m_window.addGlyphs(labels);
    if (!m_window.runModal([this] { return frame(); }, true))
        return std::nullopt;
    // Empty unless a path was accepted, so Cancel and Escape come out as no file.
    return m_chosen;
}

bool SdlFileChooser::frame()
{
    // A question waits for one frame, so that the dialog shows what the
    // player typed while the question is open.
    if (m_question) {
        // Taken out and reset before asking, so that the same question is not put again on the
        // next frame.
        ChooserOutcome question = std::move(*m_question);
        m_question.reset();
        ask(question);
        if (m_done)
            return false;
    }
    // Names seen for the first time join the font before the next frame.
    if (m_chooser.listings() != m_glyphsOf) {
        // The count of listings tells whether the entries were read again, which spares collecting
        // every name on each frame.
        m_glyphsOf = m_chooser.listings();
        std::string seen = m_chooser.folder() + m_chooser.listError();
        for (const ChooserEntry& e : m_chooser.entries())
            seen += e.name;
        m_window.addGlyphs(seen);
    }
    // The typed name can change with any key and has no such count, so it is passed on every
    // frame.
    m_window.addGlyphs(m_nameField);

    const bool first = !m_opened;
    m_opened = true;
    // A window that is not shown ends the dialog; with nothing chosen yet, that counts as
    // cancelled.
    if (!beginDialogWindow(m_popupId, first, ImVec2(kDialogWidth, kDialogHeight), ImGuiWindowFlags_NoScrollbar))
        return false;

    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = ImGui::GetFrameHeight();
    drawFolderRow();
    // Below the list: the name row, the type row, a separator and buttons.
    const float below = 3 * row + 3 * style.ItemSpacing.y + style.ItemSpacing.y + 1;
    drawList(std::max(ImGui::GetContentRegionAvail().y - below, row * 2));
    drawNameRow();
    drawButtons();
    // A button or double click that already finished the dialog must not be followed by a key of
    // the same frame, which could change the result.
    if (!m_done)
        handleKeys();
    endDialogWindow(m_done);
    return !m_done;
}

void SdlFileChooser::drawFolderRow()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(kPlaceLabel);
    ImGui::SameLine();
    // The extra 14 pixels make room for the arrow.
    const float upWidth = ImGui::CalcTextSize(kUpLabel).x + style.FramePadding.x * 2 + 14;
    const float room = ImGui::GetContentRegionAvail().x - upWidth - style.ItemSpacing.x;
    std::string shown = elideFront(m_chooser.folder(), room);
    ImGui::TextUnformatted(shown.c_str());
    // The full path is offered as a tooltip only when the shown one was cut.
    if (shown != m_chooser.folder() && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", m_chooser.folder().c_str());
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - upWidth);
    ImGui::BeginDisabled(m_chooser.folder() == "/");
    // An arrow drawn before the label: the font may have none.
    if (ImGui::Button((std::string("   ") + kUpLabel + "##up").c_str(), ImVec2(upWidth, 0))) {
        m_chooser.up();
        reloadName();
    }
    // Reads the rectangle of the last item, so no other item may come between the button and this
    // line.
    ImVec2 min = ImGui::GetItemRectMin();
    const float cx = min.x + style.FramePadding.x + 6, cy = min.y + ImGui::GetFrameHeight() * 0.5f;
    ImGui::GetWindowDrawList()->AddTriangleFilled(
        ImVec2(cx, cy - 5), ImVec2(cx - 5, cy + 3), ImVec2(cx + 5, cy + 3), ImGui::GetColorU32(ImGuiCol_Text));
    // Ends only after the arrow is drawn, so that the arrow fades together with a disabled button.
    ImGui::EndDisabled();
}

void SdlFileChooser::drawList(float height)
{
    // The highlighted row stands out more than the one under the pointer.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_Header, IM_COL32(66, 150, 250, 150));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, IM_COL32(66, 150, 250, 60));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, IM_COL32(66, 150, 250, 180));
    ImGui::BeginChild("##entries", ImVec2(0, height), true);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    const float line = ImGui::GetTextLineHeight();
    const std::vector<ChooserEntry>& entries = m_chooser.entries();
    if (!m_chooser.listError().empty() || entries.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(m_chooser.listError().empty() ? kEmptyFolder : m_chooser.listError().c_str());
        ImGui::PopStyleColor();
    }
    // Only the rows in view are drawn: a folder may hold thousands.
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    if (m_scrollToSelection && m_chooser.selected() >= 0) {
        // Scrolls just far enough. With rows of 20 in a view of 200 and no scroll, row 15 spans
        // 300 to 320, so the list moves to 320 - 200 = 120; a row above the view is put at its
        // top.
        const float top = static_cast<float>(m_chooser.selected()) * rowHeight;
        const float view = ImGui::GetWindowHeight() - 2 * ImGui::GetStyle().WindowPadding.y;
        if (top < ImGui::GetScrollY())
            ImGui::SetScrollY(top);
        else if (top + rowHeight > ImGui::GetScrollY() + view)
            ImGui::SetScrollY(top + rowHeight - view);
    }
    m_scrollToSelection = false;
    // A click acts after the rows are drawn, which it may change.
    int clicked = -1;
    bool doubleClicked = false;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(entries.size()), rowHeight);
    while (clipper.Step()) {
        for (int index = clipper.DisplayStart; index < clipper.DisplayEnd; ++index) {
            const ChooserEntry& entry = entries[static_cast<size_t>(index)];
            // Every row uses the same "##entry" label, so the index is what makes the ids differ.
            ImGui::PushID(index);
            // Kept before the Selectable moves the cursor, since the icon is drawn over the row
            // afterwards.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (ImGui::Selectable("##entry", m_chooser.selected() == index, ImGuiSelectableFlags_AllowDoubleClick)) {
                clicked = index;
                doubleClicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            }
            drawIcon(ImGui::GetWindowDrawList(), ImVec2(at.x + 2, at.y), line, entry.folder);
            ImGui::SameLine(line + 10);
            ImGui::TextUnformatted(entry.name.c_str());
            ImGui::PopID();
        }
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    // Must match the four colours pushed at the top; they stay until after EndChild because the
    // child's background uses one of them.
    ImGui::PopStyleColor(4);
    // The first click of a pair arrives alone and selects the row; the second then activates it,
    // with follow() handling the outcome.
    if (clicked >= 0 && doubleClicked) {
        follow(m_chooser.activate(clicked));
    } else if (clicked >= 0) {
        m_chooser.select(clicked);
        reloadName();
    }
}

void SdlFileChooser::drawNameRow()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    // The wider of the two labels sets the column, so that the name and type fields start at the
    // same place.
    const float labelWidth =
        std::max(ImGui::CalcTextSize(kNameLabel).x, ImGui::CalcTextSize(kTypeLabel).x) + style.ItemSpacing.x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(kNameLabel);
    ImGui::SameLine(labelWidth + style.WindowPadding.x);
    ImGui::SetNextItemWidth(-1);
    if (m_reloadName) {
        // The field shows what the chooser holds now and keeps the keys;
        // it takes the text again only when it is activated afresh.
        if (ImGui::GetActiveID() == ImGui::GetID("##name"))
            ImGui::ClearActiveID();
        m_nameField = m_chooser.name();
        ImGui::SetKeyboardFocusHere();
        m_reloadName = false;
    } else if (!ImGui::IsAnyItemActive() && !m_typesOpen && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        // Typing always goes to the name, also after a click elsewhere.
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::InputText("##name", &m_nameField, ImGuiInputTextFlags_AutoSelectAll);
    // Passes on only real edits; after a reload the two are equal and the chooser is left alone.
    if (m_nameField != m_chooser.name())
        m_chooser.setName(m_nameField);

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(kTypeLabel);
    ImGui::SameLine(labelWidth + style.WindowPadding.x);
    ImGui::SetNextItemWidth(-1);
    const std::vector<FileFilter>& filters = m_chooser.filters();
    // Remembered for two readers: handleKeys() later in this frame, and the focus rule above on
    // the next one.
    m_typesOpen = ImGui::BeginCombo("##type", filters[m_chooser.filterIndex()].label.c_str());
    if (m_typesOpen) {
        for (size_t i = 0; i < filters.size(); ++i) {
            if (ImGui::Selectable(filters[i].label.c_str(), i == m_chooser.filterIndex())) {
                m_chooser.setFilterIndex(i);
                reloadName();
            }
        }
        ImGui::EndCombo();
    }
}

void SdlFileChooser::drawButtons()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::Separator();
    const char* acceptLabel = m_chooser.mode() == ChooserMode::Save ? kSaveLabel : kOpenLabel;
    // Both buttons take the width of the cancel label, the longest, and never less than 96 pixels.
    const float width = std::max(96.0f, ImGui::CalcTextSize(kCancelLabel).x + style.FramePadding.x * 2 + 16);
    // Aligns the pair to the right: with the content ending at 588, buttons of 96 and a gap of 8,
    // the first starts at 588 - 192 - 8 = 388.
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 2 * width - style.ItemSpacing.x);
    if (ImGui::Button(acceptLabel, ImVec2(width, 0)))
        follow(m_chooser.accept());
    ImGui::SameLine();
    if (ImGui::Button(kCancelLabel, ImVec2(width, 0)))
        m_done = true;
}

// Handles at most one action per frame, in a fixed order: Escape, Enter, Alt+Up, then the moves in
// the list.
void SdlFileChooser::handleKeys()
{
    const ImGuiIO& io = ImGui::GetIO();
    // The open filter list takes its own keys.
    if (m_typesOpen)
        return;
    if (pressedOnce(ImGuiKey_Escape)) {
        m_done = true;
        return;
    }
    if (pressedOnce(ImGuiKey_Enter) || pressedOnce(ImGuiKey_KeyPadEnter)) {
        follow(m_chooser.accept());
        return;
    }
    // Tested before the plain arrow, which would otherwise move the selection instead of going up
    // a folder.
    if (io.KeyAlt && pressed(ImGuiKey_UpArrow)) {
        m_chooser.up();
        reloadName();
        return;
    }
    int move = 0;
    if (pressed(ImGuiKey_UpArrow))
        move = -1;
    else if (pressed(ImGuiKey_DownArrow))
        move = 1;
    else if (pressed(ImGuiKey_PageUp))
        move = -kPageRows;
    else if (pressed(ImGuiKey_PageDown))
        move = kPageRows;
    if (move != 0) {
        m_chooser.moveSelection(move);
        // drawList() has already run in this frame, so the scrolling happens on the next one.
        m_scrollToSelection = true;
        reloadName();
    }
}

// Turns what the chooser decided into the dialog's state: an accepted path ends the dialog, a new
// list scrolls to its selection, and a question is put off. Buttons, double clicks and Enter all
// end up here.
void SdlFileChooser::follow(const ChooserOutcome& outcome)
{
    using Kind = ChooserOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Stay:
        break;
    case Kind::Entered:
    case Kind::Filtered:
        m_scrollToSelection = true;
        break;
    case Kind::Chosen:
        m_chosen = outcome.path;
        m_done = true;
        break;
    case Kind::ConfirmOverwrite:
    case Kind::Refused:
        // Only stored here, in the middle of drawing; frame() puts it to the player before it
        // starts the next window.
        m_question = outcome;
        break;
    }
    reloadName();
}

// Yes accepts the path that the question carried. Any other answer, or a refusal once read, leaves
// m_done unset, so the player returns to the dialog and can change the name.
void SdlFileChooser::ask(const ChooserOutcome& question)
{
    if (question.kind == ChooserOutcome::Kind::ConfirmOverwrite) {
        if (m_boxes.messageBox(question.message, m_title, BoxIcon::Warning, BoxButtons::YesNo) == BoxAnswer::Yes) {
            m_chosen = question.path;
            m_done = true;
        }
    } else {
        m_boxes.messageBox(question.message, m_title, BoxIcon::Warning, BoxButtons::Ok);
    }
    // The keys that answered the box went up in its window, not here.
    ImGui::GetIO().ClearInputKeys();
}

} // namespace quoril::platform
