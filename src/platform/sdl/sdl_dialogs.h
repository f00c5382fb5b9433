// Message boxes of the SDL front end, owned by the main window when it
// exists; the file chooser and text entry of the desktop are not offered.
#pragma once

#include "platform/dialogs.h"

namespace quoril::platform {

class SdlWindow;

class SdlDialogs final : public Dialogs {
public:
    explicit SdlDialogs(SdlWindow& window) : m_window(window) {}

    BoxAnswer messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
        BoxButtons buttons) override;
    // No chooser is drawn yet: the dialog counts as cancelled.
    std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
        const std::string& defaultExtension, const std::string& folder, const std::string& proposedName) override;
    std::string enterText(const std::string& title, const std::string& prompt, const std::string& initial) override;

private:
    SdlWindow& m_window;
};

} // namespace quoril::platform
