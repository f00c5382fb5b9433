// Whether the program's standard error is a terminal, where a progress line
// can be redrawn in place.
#pragma once

namespace quoril::platform {

bool standardErrorIsTerminal();

} // namespace quoril::platform
