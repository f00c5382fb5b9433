// Starting other programs: always with an argument vector, never a shell.
#pragma once

#include <string>
#include <vector>

namespace quoril::platform {

class Processes {
public:
    virtual ~Processes() = default;
    // Starts argv[0] with the arguments in `workingDirectory`; false when the
    // program could not be started. Does not wait for it.
    virtual bool spawn(const std::vector<std::string>& argv, const std::string& workingDirectory) = 0;
    // Starts a program to be watched with finished(); returns its id, or -1
    // when it could not be started.
    virtual int64_t start(const std::vector<std::string>& argv, const std::string& workingDirectory) = 0;
    // True once the program started with start() has ended.
    virtual bool finished(int64_t id) = 0;
    // Its exit status once finished() said so: 0 for success, -1 when it
    // did not end by itself or is not known.
    virtual int exitStatus(int64_t id) { return -1; }
    // Opens a file or URL with the desktop's handler (one argument to
    // xdg-open); false when that could not be started.
    virtual bool openWithDefaultHandler(const std::string& target) = 0;
};

} // namespace quoril::platform
