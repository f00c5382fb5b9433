// The main window's own handler, first in the chain: closing with its
// question, the function keys, the Alt combinations, every menu command,
// dropped files, and the compiler and close notices.
#pragma once

#include "shell/handler_chain.h"

namespace quoril::shell {

class Program;

class MainWindow final : public EventHandler {
public:
    explicit MainWindow(Program& program) : m_program(program) {}

    bool handle(const platform::WindowEvent& event, int& result) override;

    void close();
    // With Shift, the save and load keys quick-save and quick-load.
    void functionKey(int vk, bool shift = false);
    void systemKey(int vk);
    void command(int id);

private:
    void drop(const std::string& path);
    void openHelp();
    void skipMode(int mode);

    Program& m_program;
};

} // namespace quoril::shell
