// The main window's menu as plain data: the shell builds it, the window
// draws it and reports the chosen command.
#pragma once

#include <string>
#include <vector>

namespace quoril::platform {

// An item with children is a submenu; an item with id 0 and no children
// and no text is a separator. Texts are UTF-8; "&X" marks the mnemonic
// and a tab separates the accelerator text ("保存(&S)\tF2").
struct MenuItem {
    int id = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<MenuItem> children;

    bool separator() const { return id == 0 && text.empty() && children.empty(); }
};

struct MenuBar {
    std::vector<MenuItem> menus;
};

} // namespace quoril::platform
