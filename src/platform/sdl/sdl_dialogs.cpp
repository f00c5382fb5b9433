// SDL message boxes with the engine's button sets and icons; the file
// chooser and text entry in the window.
#include "platform/sdl/sdl_dialogs.h"

#include "platform/file_chooser.h"
#include "platform/sdl/sdl_box_signals.h"
#include "platform/sdl/sdl_file_chooser.h"
#include "platform/sdl/sdl_list_dialog.h"
#include "platform/sdl/sdl_text_entry.h"
#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <cstdio>

namespace quoril::platform {

// Shows the program's dialogs and returns once each is answered. Message boxes go to SDL, while
// the choosers, the text entry and the list dialog are each built for one call and run inside the
// main window. Those need the window to exist and return a fixed answer at once without it; a
// message box that cannot be shown goes to the terminal instead. The file chooser is given this
// object too, so its own questions come back through messageBox().
BoxAnswer SdlDialogs::messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
    BoxButtons buttons)
{
    struct Button {
        BoxAnswer answer;
        const char* label;
    };
    // The order of the buttons matters: the first answers Enter, the last answers Escape, and the
    // last is also the answer when the box fails.
    std::vector<Button> set;
    switch (buttons) {
    case BoxButtons::Ok: set = {{BoxAnswer::Ok, "OK"}}; break;
    case BoxButtons::OkCancel: set = {{BoxAnswer::Ok, "OK"}, {BoxAnswer::Cancel, "キャンセル"}}; break;
    case BoxButtons::YesNo: set = {{BoxAnswer::Yes, "はい"}, {BoxAnswer::No, "いいえ"}}; break;
    case BoxButtons::RetryCancel: set = {{BoxAnswer::Retry, "再試行"}, {BoxAnswer::Cancel, "キャンセル"}}; break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < set.size(); ++i) {
        // With a single button, i is both 0 and the last index, so OK takes both keys.
        Uint32 flags = 0;
        if (i == 0)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == set.size())
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // The index serves as the button's id, which turns SDL's reply back into an entry of set:
        // for YesNo, 1 means No.
        data.push_back({flags, static_cast<int>(i), set[i].label});
    }
    SDL_MessageBoxData box {};
    box.flags = icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR
        : icon == BoxIcon::Warning     ? SDL_MESSAGEBOX_WARNING
                                       : SDL_MESSAGEBOX_INFORMATION;
    box.window = m_window.handle();
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    // Stays below zero when the box closes without a button, which the range test below then
    // catches.
    int chosen = -1;
    int shown = 0;
    {
        // The inner block keeps the signal guard to the time the box is open; the handlers from
        // before are back when the reply is examined.
        SdlBoxSignals endedBySignals;
        shown = SDL_ShowMessageBox(&box, &chosen);
    }
    if (shown != 0 || chosen < 0 || chosen >= static_cast<int>(set.size())) {
        // No box could be shown (no display left), or a termination signal
        // ended it: say it on the terminal and take the safe answer, the
        // last button (Cancel or No), or OK.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return set.back().answer;
    }
    return set[static_cast<size_t>(chosen)].answer;
}

std::optional<std::string> SdlDialogs::chooseSaveFile(const std::string& title, const std::string& filter,
    const std::string& defaultExtension, const std::string& folder, const std::string& proposedName)
{
    if (!m_window.created())
        return std::nullopt;
    FileChooser chooser(m_files, ChooserMode::Save, filter, defaultExtension, folder, proposedName);
    return SdlFileChooser(m_window, *this, chooser, title).run();
}

std::optional<std::string> SdlDialogs::chooseOpenFile(
    const std::string& title, const std::string& filter, const std::string& defaultExtension, const std::string& folder)
{
    if (!m_window.created())
        return std::nullopt;
    FileChooser chooser(m_files, ChooserMode::Open, filter, defaultExtension, folder, {});
    return SdlFileChooser(m_window, *this, chooser, title).run();
}

std::string SdlDialogs::enterText(const std::string& title, const std::string& prompt, const std::string& initial)
{
    if (!m_window.created())
        return initial;
    return SdlTextEntry(m_window, title, prompt, initial).run();
}

bool SdlDialogs::showListDialog(ListDialog& dialog)
{
    if (!m_window.created())
        return false;
    return SdlListDialog(m_window, dialog).run();
}

} // namespace quoril::platform
