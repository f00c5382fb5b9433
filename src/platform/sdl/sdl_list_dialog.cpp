// The ImGui list dialog: drawing, the selection and the keys; what the rows
// mean is the ListDialog's.
#include "platform/sdl/sdl_list_dialog.h"

#include "platform/sdl/sdl_dialog_window.h"
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace quoril::platform {

namespace {

constexpr float kButtonWidth = 96.0f;
constexpr float kDialogHeight = 470.0f;
constexpr float kPreviewHeight = 120.0f;

// The true asks ImGui for key repeat, so holding an arrow key keeps moving the selection.
bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); }

} // namespace

// Both arguments are kept as references and must outlive this object.
SdlListDialog::SdlListDialog(SdlWindow& window, ListDialog& dialog) : m_window(window), m_dialog(dialog)
{
    // ImGui shows only the part before ## but uses the whole string as the identity, so the popup
    // has one even with an empty title.
    m_popupId = dialog.title() + "##quoril-list-dialog";
}

SdlListDialog::~SdlListDialog()
{
    // SDL frees a renderer's textures together with the renderer, so this has to happen while the
    // renderer still exists.
    if (m_preview)
        SDL_DestroyTexture(m_preview);
}

// Calls frame() through the window's modal loop until it returns false. The m_opened, m_done and
// m_ok flags are not reset here, so one object serves one run.
bool SdlListDialog::run()
{
    // The fixed texts are handed to the font before the first frame; row cells and details follow
    // as they are drawn.
    std::string glyphs = m_dialog.title() + m_dialog.prompt() + m_dialog.okText() + m_dialog.cancelText();
    for (const std::string& t : m_dialog.tabs())
        glyphs += t;
    for (const ListDialog::Column& c : m_dialog.columns())
        glyphs += c.header;
    m_window.addGlyphs(glyphs);
    // A modal loop that reports failure counts as cancelled, whatever m_ok says.
    if (!m_window.runModal([this] { return frame(); }, true))
        return false;
    return m_ok;
}

// The address of the pixel data stands for the picture: the texture is rebuilt only when that
// address changes, not on each frame.
void SdlListDialog::updatePreview()
{
    const ListDialog::Preview& p = m_dialog.preview();
    const void* of = p.pixels.empty() ? nullptr : p.pixels.data();
    if (of == m_previewOf)
        return;
    // Noted before the checks below, so a picture that fails them is tried once and not again on
    // every frame.
    m_previewOf = of;
    if (m_preview) {
        SDL_DestroyTexture(m_preview);
        m_preview = nullptr;
    }
    // The data must be exactly three bytes a pixel without row padding, as SDL reads width * 3
    // bytes for each row: 64 by 48 needs 9216. The casts keep the product out of int range limits.
    if (!of || p.width <= 0 || p.height <= 0 ||
        p.pixels.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3)
        return;
    m_preview =
        SDL_CreateTexture(m_window.renderer(), SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
    if (m_preview)
        SDL_UpdateTexture(m_preview, nullptr, p.pixels.data(), p.width * 3);
}

void SdlListDialog::drawRows(float height)
{
    const std::vector<ListDialog::Column> columns = m_dialog.columns();
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
    // The selected row stands out more than the one under the pointer.
    ImGui::PushStyleColor(ImGuiCol_Header, IM_COL32(66, 150, 250, 150));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, IM_COL32(66, 150, 250, 60));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, IM_COL32(66, 150, 250, 180));
    // When BeginTable returns false, EndTable must not be called, but the three colours still have
    // to be popped.
    if (!ImGui::BeginTable("##rows", static_cast<int>(columns.size()), flags, ImVec2(0, height))) {
        ImGui::PopStyleColor(3);
        return;
    }
    // The columns keep their proportions in the room there is.
    float wanted = 0;
    for (const ListDialog::Column& c : columns)
        wanted += static_cast<float>(c.width);
    // Takes off the padding on both sides of each column and one pixel for each border line: three
    // columns with a padding of 4 lose 24 + 4 = 28.
    const float room = ImGui::GetContentRegionAvail().x -
        static_cast<float>(columns.size()) * 2 * ImGui::GetStyle().CellPadding.x -
        static_cast<float>(columns.size() + 1);
    // Columns shrink but are never stretched: with 600 wanted and 450 of room the scale is 0.75,
    // and a column of 200 becomes 150.
    const float scale = wanted > 0 ? std::min(1.0f, room / wanted) : 1.0f;
    for (const ListDialog::Column& c : columns)
        ImGui::TableSetupColumn(
            c.header.c_str(), ImGuiTableColumnFlags_WidthFixed, std::floor(static_cast<float>(c.width) * scale));
    // Keeps the header row in view while the rows scroll; ImGui wants this set before the first
    // row is begun.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableHeadersRow();
    const std::vector<std::vector<std::string>>& rows = m_dialog.rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        ImGui::TableNextRow();
        // Stops at the shorter of the two: cells beyond the last column are not drawn, and a short
        // row leaves its remaining columns empty.
        for (size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
            ImGui::TableSetColumnIndex(static_cast<int>(c));
            m_window.addGlyphs(rows[r][c]);
            if (c == 0) {
                bool selected = m_dialog.selectedRow() == static_cast<int>(r);
                // The row number after ## keeps rows with the same first cell apart for ImGui.
                std::string label = rows[r][c] + "##row" + std::to_string(r);
                if (ImGui::Selectable(label.c_str(), selected,
                        ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
                    // Selects before okEnabled() is asked, so a double click is judged by the row
                    // it landed on.
                    m_dialog.selectRow(static_cast<int>(r));
                    // A double click acts as OK.
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && m_dialog.okEnabled()) {
                        m_ok = true;
                        m_done = true;
                    }
                }
            } else {
                ImGui::TextUnformatted(rows[r][c].c_str());
            }
        }
    }
    ImGui::EndTable();
    ImGui::PopStyleColor(3);
}

void SdlListDialog::drawTabs()
{
    // One button per page, the current one highlighted; they wrap onto a
    // second line when the dialog is narrow.
    const ImGuiStyle& style = ImGui::GetStyle();
    const std::vector<std::string> tabs = m_dialog.tabs();
    const float right = ImGui::GetWindowContentRegionMax().x;
    for (size_t t = 0; t < tabs.size(); ++t) {
        const bool current = static_cast<int>(t) == m_dialog.currentTab();
        const float w = ImGui::CalcTextSize(tabs[t].c_str()).x + 2 * style.FramePadding.x;
        if (t > 0) {
            ImGui::SameLine(0, 2);
            // After SameLine the cursor stands where this button would begin. With the right edge
            // at 400, a cursor at 350 and a width of 70 reach 420, so the button moves to a new
            // line.
            if (ImGui::GetCursorPosX() + w > right)
                ImGui::NewLine();
        }
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(current ? ImGuiCol_TabActive : ImGuiCol_Tab));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetColorU32(ImGuiCol_TabHovered));
        std::string label = tabs[t] + "##tab" + std::to_string(t);
        // A click on the current page is ignored, so selectTab is called only for a real change.
        if (ImGui::Button(label.c_str(), ImVec2(w, 0)) && !current)
            m_dialog.selectTab(static_cast<int>(t));
        ImGui::PopStyleColor(2);
    }
}

// Draws and handles input in one pass. Clicks and keys only set m_ok and m_done; the popup is
// closed at the end, so ImGui's begin and end calls stay paired.
bool SdlListDialog::frame()
{
    // Each column adds 12 to its own width: columns of 200 and 100 give 24 + 212 + 112 = 348.
    float width = 24;
    for (const ListDialog::Column& c : m_dialog.columns())
        width += static_cast<float>(c.width) + 12;
    const bool first = !m_opened;
    m_opened = true;
    if (!beginDialogWindow(m_popupId, first, ImVec2(width, kDialogHeight), ImGuiWindowFlags_NoScrollbar))
        return false;

    ImGui::TextUnformatted(m_dialog.prompt().c_str());
    drawTabs();

    // Below the list: a band with the preview on the left and the selected
    // row's texts beside it, then the buttons. The list takes the rest.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float buttons = ImGui::GetFrameHeight() + 2 * style.ItemSpacing.y + 1;
    const float room = ImGui::GetContentRegionAvail().y - buttons;
    // The whole table when it fits beside the texts, the preview as large
    // as the rest allows.
    const float rowHeight = ImGui::GetTextLineHeight() + 2 * style.CellPadding.y;
    // The extra row is the header.
    const float table = (static_cast<float>(m_dialog.rows().size()) + 1) * rowHeight + 4;
    // With a room of 400, a table of 204 and a spacing of 4, 192 would be left and the band stops
    // at 120; a long table pushes it down to three text lines. std::clamp needs 3 * line to be no
    // more than kPreviewHeight.
    const float band = std::clamp(room - table - style.ItemSpacing.y, 3 * line, kPreviewHeight);
    drawRows(std::max(room - band - style.ItemSpacing.y, 3 * line));

    // Comes after the tabs and rows, so a click shows its picture in the same frame; a selection
    // made by key shows in the next.
    updatePreview();
    const float bandTop = ImGui::GetCursorPosY();
    float left = style.WindowPadding.x;
    if (m_preview) {
        const ListDialog::Preview& p = m_dialog.preview();
        // The picture is never enlarged, and the width follows the height: 160 by 200 in a band of
        // 120 becomes 96 by 120. The height cannot be zero here, as updatePreview makes no texture
        // for such a picture.
        float h = std::min(band, static_cast<float>(p.height));
        float w = h * static_cast<float>(p.width) / static_cast<float>(p.height);
        ImGui::Image(reinterpret_cast<ImTextureID>(m_preview), ImVec2(w, h));
        left += w + style.ItemSpacing.x;
    }
    const std::vector<std::string> details = m_dialog.details();
    // Centres the lines in the band: four lines of 17 in 120 start 26 down. Texts taller than the
    // band start at its top.
    const float textsTop = bandTop + std::max(0.0f, (band - line * static_cast<float>(details.size())) * 0.5f);
    const float textsWidth = ImGui::GetWindowContentRegionMax().x - left;
    for (size_t i = 0; i < details.size(); ++i) {
        const std::string& text = details[i];
        m_window.addGlyphs(text);
        float w = ImGui::CalcTextSize(text.c_str()).x;
        ImGui::SetCursorPos(
            ImVec2(left + std::max(0.0f, (textsWidth - w) * 0.5f), textsTop + line * static_cast<float>(i)));
        ImGui::TextUnformatted(text.c_str());
    }
    // Set from the band and not from the last item drawn, so the buttons do not move with the
    // picture or the number of texts.
    ImGui::SetCursorPosY(bandTop + band + style.ItemSpacing.y);
    ImGui::Separator();
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 2 * kButtonWidth - ImGui::GetStyle().ItemSpacing.x);
    // Disabling covers only the button; the double click and Return check okEnabled() themselves.
    ImGui::BeginDisabled(!m_dialog.okEnabled());
    if (ImGui::Button(m_dialog.okText().c_str(), ImVec2(kButtonWidth, 0))) {
        m_ok = true;
        m_done = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(m_dialog.cancelText().c_str(), ImVec2(kButtonWidth, 0)))
        m_done = true;

    // Keys: up and down move the selection, left and right the page,
    // Return acts as OK, Escape and a right click anywhere as cancel.
    const int tabs = static_cast<int>(m_dialog.tabs().size());
    if (pressed(ImGuiKey_RightArrow) && m_dialog.currentTab() + 1 < tabs)
        m_dialog.selectTab(m_dialog.currentTab() + 1);
    if (pressed(ImGuiKey_LeftArrow) && m_dialog.currentTab() > 0)
        m_dialog.selectTab(m_dialog.currentTab() - 1);
    // Counted after a possible page change above, so the limits belong to the page now shown. The
    // selection stops at the first and last row, and an empty list ignores the keys.
    int rows = static_cast<int>(m_dialog.rows().size());
    if (rows > 0 && pressed(ImGuiKey_DownArrow))
        m_dialog.selectRow(std::min(m_dialog.selectedRow() + 1, rows - 1));
    if (rows > 0 && pressed(ImGuiKey_UpArrow))
        m_dialog.selectRow(std::max(m_dialog.selectedRow() - 1, 0));
    if ((pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) && m_dialog.okEnabled()) {
        m_ok = true;
        m_done = true;
    }
    if (pressed(ImGuiKey_Escape) || ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        m_done = true;
    // Runs on every path that got past beginDialogWindow, and is told whether the dialog is
    // finished.
    endDialogWindow(m_done);
    return !m_done;
}

} // namespace quoril::platform
