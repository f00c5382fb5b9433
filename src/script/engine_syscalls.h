// The engine's system calls by the names scripts call them by, taken from
// the runtime's one list of system-call identifiers.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace quoril::script {

struct EngineSyscall {
    uint32_t id;
    int argc; // -1 when the list does not fix the argument count
};

// Every named system call of the list, by name.
std::unordered_map<std::string_view, EngineSyscall> engineSyscalls();

} // namespace quoril::script
