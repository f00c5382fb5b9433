// The out-of-memory stop. Allocation failures outside operator new (realloc
// of the value tables) come here too, so every failure takes one path.
#pragma once

#include <cstdlib>
#include <new>

namespace quoril::base {

// Runs the installed new-handler (the shell installs one that shows the
// out-of-memory box and ends the program); aborts when none is installed.
[[noreturn]] inline void outOfMemory(const char* routine)
{
    (void)routine;
    if (std::new_handler handler = std::get_new_handler())
        handler();
    std::abort();
}

} // namespace quoril::base
