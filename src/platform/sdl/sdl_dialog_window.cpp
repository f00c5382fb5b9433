// The shared window of the ImGui dialogs.
#include "platform/sdl/sdl_dialog_window.h"

#include <algorithm>

namespace quoril::platform {

namespace {

constexpr float kMargin = 16.0f;

} // namespace

bool beginDialogWindow(const std::string& id, bool firstFrame, ImVec2 wanted, ImGuiWindowFlags extra)
{
    if (firstFrame)
        ImGui::OpenPopup(id.c_str());
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImVec2 size(std::min(wanted.x, screen.x - 2 * kMargin), 0);
    if (wanted.y > 0)
        size.y = std::min(wanted.y, screen.y - 2 * kMargin);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 10));
    const bool visible = ImGui::BeginPopupModal(id.c_str(), nullptr,
        ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
            ImGuiWindowFlags_NoCollapse | extra);
    ImGui::PopStyleVar();
    if (!visible)
        return false;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 7));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 4));
    // Fields and buttons get an edge: the light style draws them nearly in
    // the colour of the window.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    return true;
}

void endDialogWindow(bool done)
{
    if (done)
        ImGui::CloseCurrentPopup();
    ImGui::PopStyleVar(3);
    ImGui::EndPopup();
}

} // namespace quoril::platform
