// The named system-call identifiers (sys::page_create and the rest), the
// subsystems that own them, all generated from the one identifier list.
#pragma once

#include "runtime/syscall_list.h"

#include <cstdint>

namespace quoril::runtime {

// The owner column of the list: which subsystem's call area binds the call.
enum class SyscallOwner : uint8_t {
#define QUORIL_OWNER_ENUM(o) o,
    QUORIL_SYSCALL_OWNERS(QUORIL_OWNER_ENUM)
#undef QUORIL_OWNER_ENUM
};

const char* ownerName(SyscallOwner owner);

// One row of the list. Handlers are bound by these, never by bare numbers,
// so a call's name says what it is wherever it is bound or tested.
struct SyscallId {
    uint32_t id;
    SyscallOwner owner;
};

namespace sys {
#define QUORIL_SYSCALL_SYMBOL(id_, symbol, name, owner_) \
    inline constexpr SyscallId symbol {id_, SyscallOwner::owner_};
QUORIL_SYSCALLS(QUORIL_SYSCALL_SYMBOL)
#undef QUORIL_SYSCALL_SYMBOL
} // namespace sys

#define QUORIL_COUNT_SYSCALL(...) +1
inline constexpr int kSyscallCount = 0 QUORIL_SYSCALLS(QUORIL_COUNT_SYSCALL);
#undef QUORIL_COUNT_SYSCALL
static_assert(kSyscallCount == 499, "the system-call table has 499 identifiers");

} // namespace quoril::runtime
