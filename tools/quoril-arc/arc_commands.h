// The quoril-arc commands (pack, list, extract, verify) as a function, so
// the program and the tests run the same code.
#pragma once

#include "platform/file_system.h"

#include <ostream>
#include <span>
#include <string>

namespace quoril::tools {

// Runs one command line (without the program name). Output goes to `out`
// (extract writes the member's bytes there), messages to `err`. Returns the
// exit status: 0 on success, 1 on any failure.
int runArcCommand(std::span<const std::string> args, platform::FileSystem& files, std::ostream& out,
    std::ostream& err);

} // namespace quoril::tools
