// The terminal test on POSIX systems.
#include "platform/terminal.h"

#include <unistd.h>

namespace quoril::platform {

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

} // namespace quoril::platform
