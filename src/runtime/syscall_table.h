// The fixed table of system calls: identifier -> handler, filled from the
// one identifier list. Lookup is a probe in a fixed array; it never allocates.
#pragma once

#include "runtime/syscall_list.h"

#include <array>
#include <cstdint>

namespace quoril::runtime {

class CallContext;

enum class SyscallOwner : uint8_t {
#define QUORIL_OWNER_ENUM(o) o,
    QUORIL_SYSCALL_OWNERS(QUORIL_OWNER_ENUM)
#undef QUORIL_OWNER_ENUM
};

const char* ownerName(SyscallOwner owner);

#define QUORIL_COUNT_SYSCALL(id, name, owner) +1
inline constexpr int kSyscallCount = 0 QUORIL_SYSCALLS(QUORIL_COUNT_SYSCALL);
#undef QUORIL_COUNT_SYSCALL
static_assert(kSyscallCount == 499, "the system-call table has 499 identifiers");

// Base of the objects that hold a subsystem's system-call handlers; the
// runtime keeps them alive as long as the table that points at them.
class CallArea {
public:
    virtual ~CallArea() = default;
};

using SyscallHandler = void (*)(void* self, CallContext& call);

struct SyscallEntry {
    uint32_t id = 0;
    const char* name = "";
    SyscallOwner owner = SyscallOwner::General;
    bool implemented = false;
    // Self-managing handlers arrange the stack and frames themselves; the
    // dispatcher does no clean-up after them.
    bool selfManaging = false;
    SyscallHandler handler = nullptr;
    void* self = nullptr;
};

class SyscallTable {
public:
    SyscallTable();

    // Binds a handler to an identifier of the list; returns false for an
    // identifier that is not in the list.
    bool bind(uint32_t id, SyscallHandler handler, void* self, bool selfManaging = false);

    // Binds a member function: table.bind<&Area::call>(id, this).
    template <auto Method, typename T>
    bool bind(uint32_t id, T* self, bool selfManaging = false)
    {
        return bind(
            id, [](void* s, CallContext& c) { (static_cast<T*>(s)->*Method)(c); }, self, selfManaging);
    }

    const SyscallEntry* find(uint32_t id) const
    {
        uint32_t i = (id * 0x9E3779B1u) >> (32 - kBits);
        while (true) {
            const SyscallEntry& e = m_slots[i];
            if (e.id == id)
                return &e;
            if (e.id == 0)
                return nullptr;
            i = (i + 1) & (kSlots - 1);
        }
    }

    template <typename F>
    void forEach(F f) const
    {
        for (uint32_t id : m_order)
            f(*find(id));
    }

private:
    static constexpr int kBits = 11;
    static constexpr uint32_t kSlots = 1u << kBits;
    SyscallEntry* slotFor(uint32_t id);

    std::array<SyscallEntry, kSlots> m_slots {};
    std::array<uint32_t, kSyscallCount> m_order {};
};

} // namespace quoril::runtime
