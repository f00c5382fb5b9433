// The window every modal dialog drawn over the game shares: centred, of a
// fixed size that the screen may shrink, with the dialogs' spacing.
#pragma once

#include <imgui.h>

#include <string>

namespace quoril::platform {

// Begins the dialog's window for this frame, opening it on the first one.
// `wanted` is its size (height 0: as tall as its contents); a screen too
// small for it keeps a margin around it. False when the window is not shown
// this frame; after true, endDialogWindow ends the frame.
bool beginDialogWindow(const std::string& id, bool firstFrame, ImVec2 wanted, ImGuiWindowFlags extra = 0);
// Ends the frame begun by beginDialogWindow; `done` closes the dialog.
void endDialogWindow(bool done);

} // namespace quoril::platform
