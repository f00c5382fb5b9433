// The runtime's own messages, in CP932 as the reports show them.
#pragma once

#include <string>

namespace quoril::runtime::msg {

std::string undefinedOpcode();      // %04X
std::string variableTypeMismatch();
std::string uninitialisedArray();
std::string arrayNotInitialised();
std::string missingParameters();
std::string wrongParameter();       // %d, %d
std::string undefinedSyscall();     // %08X
std::string stackOverflow();
std::string notImplemented();       // %s (owner), %08X
// Reports of damaged code, which the compiler never writes.
std::string outsideCode();
std::string stackUnderflow();
std::string badLocalSlot();

} // namespace quoril::runtime::msg
