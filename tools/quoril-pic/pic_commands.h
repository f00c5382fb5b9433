// The quoril-pic commands (encode, decode, info) as a function, so the
// program and the tests run the same code.
#pragma once

#include "platform/file_system.h"

#include <ostream>
#include <span>
#include <string>

namespace quoril::tools {

// Runs one command line (without the program name); messages go to `err`,
// info's lines to `out`. Returns the exit status: 0 on success, 1 on any
// failure.
int runPicCommand(std::span<const std::string> args, platform::FileSystem& files, std::ostream& out,
    std::ostream& err);

} // namespace quoril::tools
