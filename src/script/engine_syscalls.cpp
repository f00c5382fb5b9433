// The name table of the engine's system calls, generated from the list.
#include "script/engine_syscalls.h"

#include "runtime/syscall_list.h"

namespace quoril::script {

std::unordered_map<std::string_view, EngineSyscall> engineSyscalls()
{
    std::unordered_map<std::string_view, EngineSyscall> table;
#define QUORIL_SCRIPT_SYSCALL_NAME(id, name, owner) \
    if (*(name)) \
        table.emplace(std::string_view(name), EngineSyscall {id, -1});
    QUORIL_SYSCALLS(QUORIL_SCRIPT_SYSCALL_NAME)
#undef QUORIL_SCRIPT_SYSCALL_NAME
    return table;
}

} // namespace quoril::script
