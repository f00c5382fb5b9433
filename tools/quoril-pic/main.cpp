// Entry point of quoril-pic.
#include "pic_commands.h"

#include "platform/posix/posix_file_system.h"

#include <iostream>
#include <string>
#include <vector>

// Hands the arguments after the program name, real files and the standard streams to
// runPicCommand, whose result becomes the exit status.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    quoril::platform::PosixFileSystem files;
    std::ios::sync_with_stdio(false);
    return quoril::tools::runPicCommand(args, files, std::cout, std::cerr);
}
