// The end of the program that the end-program call asks for. The shell
// provides it; headless there is no sequence to run.
#pragma once

namespace quoril::runtime {

class ProgramExit {
public:
    virtual ~ProgramExit() = default;

    // The exit sequence: writes read marks, the system file and the window
    // state, releases everything and ends the process with exit code 0; it
    // does not return. Headless it returns, and the run ends instead.
    virtual void exitSequence() {}
};

} // namespace quoril::runtime
