// The ImGui text entry: the prompt wrapped above one field and OK.
#include "platform/sdl/sdl_text_entry.h"

#include "platform/sdl/sdl_dialog_window.h"
#include "platform/sdl/sdl_window.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace quoril::platform {

namespace {

constexpr float kDialogWidth = 440.0f;
constexpr float kButtonWidth = 96.0f;

} // namespace

SdlTextEntry::SdlTextEntry(SdlWindow& window, std::string title, std::string prompt, std::string initial)
    : m_window(window), m_title(std::move(title)), m_prompt(std::move(prompt)), m_text(std::move(initial))
{
    // A window title needs a visible part; the engine's caption may be empty.
    m_popupId = (m_title.empty() ? std::string(" ") : m_title) + "##quoril-text-entry";
}

std::string SdlTextEntry::run()
{
    m_window.addGlyphs(m_title + m_prompt + m_text + "OK");
    // Closing the window waits until the text is entered.
    m_window.runModal([this] { return frame(); }, false);
    return m_text;
}

bool SdlTextEntry::frame()
{
    m_window.addGlyphs(m_text);
    if (!beginDialogWindow(m_popupId, !m_opened, ImVec2(kDialogWidth, 0)))
        return false;
    if (!m_prompt.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(m_prompt.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::SetNextItemWidth(-1);
    // The field has the keys from the start and gets them back after a
    // click elsewhere or Escape.
    if (!m_opened || (!ImGui::IsAnyItemActive() && !ImGui::IsMouseDown(ImGuiMouseButton_Left)))
        ImGui::SetKeyboardFocusHere();
    m_opened = true;
    ImGui::InputText("##text", &m_text, ImGuiInputTextFlags_AutoSelectAll);
    ImGui::Separator();
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - kButtonWidth);
    if (ImGui::Button("OK", ImVec2(kButtonWidth, 0)))
        m_done = true;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))
        m_done = true;
    endDialogWindow(m_done);
    return !m_done;
}

} // namespace quoril::platform
