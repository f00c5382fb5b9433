// Dialogs of the SDL front end: message boxes of SDL's own, and the file
// chooser and text entry drawn with ImGui inside the main window.
#pragma once

#include "platform/dialogs.h"

namespace quoril::platform {

class FileSystem;
class SdlWindow;

class SdlDialogs final : public Dialogs {
public:
    // The chooser lists folders and checks names through `files`.
    SdlDialogs(SdlWindow& window, FileSystem& files) : m_window(window), m_files(files) {}

    BoxAnswer messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
        BoxButtons buttons) override;
    // Without a window to draw in, the choosers count as cancelled and the
    // text entry answers the initial text.
    std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
        const std::string& defaultExtension, const std::string& folder, const std::string& proposedName) override;
    std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& filter,
        const std::string& defaultExtension, const std::string& folder) override;
    std::string enterText(const std::string& title, const std::string& prompt, const std::string& initial) override;
    // Without a window the list dialog counts as cancelled.
    bool showListDialog(ListDialog& dialog) override;

private:
    SdlWindow& m_window;
    FileSystem& m_files;
};

} // namespace quoril::platform
