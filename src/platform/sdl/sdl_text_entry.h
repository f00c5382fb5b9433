// The text entry drawn with Dear ImGui as a modal window over the game: a
// prompt, one field and OK, which is the only way out.
#pragma once

#include <string>

namespace quoril::platform {

class SdlWindow;

class SdlTextEntry {
public:
    SdlTextEntry(SdlWindow& window, std::string title, std::string prompt, std::string initial);

    // Runs the dialog until OK (or Return); the entered UTF-8 text. A quit
    // of the program ends it too, with the text as it stands.
    std::string run();

private:
    bool frame();

    SdlWindow& m_window;
    std::string m_title;
    std::string m_prompt;
    std::string m_text;
    std::string m_popupId;
    bool m_opened = false;
    bool m_done = false;
};

} // namespace quoril::platform
