// The file chooser drawn with Dear ImGui as a modal window over the game:
// the folder, its entries, the name field, the filter and the buttons.
#pragma once

#include "platform/dialogs.h"
#include "platform/file_chooser.h"

#include <optional>
#include <string>

namespace quoril::platform {

class SdlWindow;

class SdlFileChooser {
public:
    // Questions (overwrite, a missing file) go through `boxes`.
    SdlFileChooser(SdlWindow& window, Dialogs& boxes, FileChooser& chooser, std::string title);

    // Runs the dialog; the chosen absolute path, or nullopt when cancelled.
    std::optional<std::string> run();

private:
    // One frame inside the ImGui frame; false once the dialog is closed.
    bool frame();
    void drawFolderRow();
    void drawList(float height);
    void drawNameRow();
    void drawButtons();
    void handleKeys();
    // Acts on what accepting the name (or a double-clicked entry) led to.
    void follow(const ChooserOutcome& outcome);
    // Asks about overwriting, or says why nothing was chosen.
    void ask(const ChooserOutcome& question);
    // The name field shows the chooser's name again and takes the keys.
    void reloadName() { m_reloadName = true; }

    SdlWindow& m_window;
    Dialogs& m_boxes;
    FileChooser& m_chooser;
    std::string m_title;
    // The ImGui identity of the popup: the title and a fixed suffix.
    std::string m_popupId;
    std::string m_nameField;
    // The listing whose names were given to the font.
    unsigned m_glyphsOf = 0;
    std::optional<std::string> m_chosen;
    // A question for the next frame.
    std::optional<ChooserOutcome> m_question;
    bool m_opened = false;
    bool m_done = false;
    bool m_reloadName = true;
    bool m_scrollToSelection = false;
    // The filter list is open this frame.
    bool m_typesOpen = false;
};

} // namespace quoril::platform
