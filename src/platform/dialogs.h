// Message boxes and the few modal dialogs the engine asks the user through.
#pragma once

#include "platform/list_dialog.h"

#include <optional>
#include <string>

namespace quoril::platform {

enum class BoxIcon { None, Warning, Question, Error };
enum class BoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No, Retry };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Modal message box; texts are UTF-8.
    virtual BoxAnswer messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
        BoxButtons buttons) = 0;
    // Save-file chooser; the chosen absolute path, or nullopt when cancelled.
    virtual std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
        const std::string& defaultExtension, const std::string& folder, const std::string& proposedName) = 0;
    // Open-file chooser for an existing file; the chosen absolute path, or
    // nullopt when cancelled. A platform without one chooses nothing.
    virtual std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& filter,
        const std::string& defaultExtension, const std::string& folder)
    {
        return std::nullopt;
    }
    // A modal list dialog (the save-slot chooser): true when it ended with
    // OK on a selection that allows it, false for a cancel. A platform
    // without one cancels.
    virtual bool showListDialog(ListDialog& dialog) { return false; }
    // Text entry that closes only with OK; returns the entered UTF-8 text.
    virtual std::string enterText(const std::string& title, const std::string& prompt, const std::string& initial) = 0;
};

} // namespace quoril::platform
