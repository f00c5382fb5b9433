// The list dialog drawn with Dear ImGui as a modal window over the game:
// page buttons, a table of rows, the selected row's texts and preview, OK and
// cancel; a right click anywhere in it cancels.
#pragma once

#include "platform/list_dialog.h"

#include <string>

struct SDL_Texture;

namespace quoril::platform {

class SdlWindow;

class SdlListDialog {
public:
    SdlListDialog(SdlWindow& window, ListDialog& dialog);
    ~SdlListDialog();
    SdlListDialog(const SdlListDialog&) = delete;
    SdlListDialog& operator=(const SdlListDialog&) = delete;

    // True when it ended with OK on a selection that allows it.
    bool run();

private:
    bool frame();
    void drawTabs();
    void drawRows(float height);
    void updatePreview();

    SdlWindow& m_window;
    ListDialog& m_dialog;
    std::string m_popupId;
    SDL_Texture* m_preview = nullptr;
    const void* m_previewOf = nullptr;
    bool m_opened = false;
    bool m_done = false;
    bool m_ok = false;
};

} // namespace quoril::platform
