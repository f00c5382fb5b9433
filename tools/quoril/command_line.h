// The quoril command line: one table of options, parsed into the run's
// choices. The table is the interface scripts use; keep names and forms.
#pragma once

#include "shell/program_options.h"

#include <string>
#include <vector>

namespace quoril::tools {

struct CommandLine {
    shell::ProgramOptions program;
    std::string gameDir;       // empty: the current folder
    std::string answer = "retry"; // --answer for headless message boxes
    bool help = false;
    bool listSyscalls = false; // --list-syscalls: print the calls the program offers and end
};

// Parses argv; on a mistake returns false with a one-line `error`.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
// The --help text, listing every option of the table.
std::string usageText();

} // namespace quoril::tools
