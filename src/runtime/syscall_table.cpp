// The table built from the identifier list, with per-owner placeholders.
#include "runtime/syscall_table.h"

#include "runtime/call_context.h"

namespace quoril::runtime {

const char* ownerName(SyscallOwner owner)
{
    switch (owner) {
#define QUORIL_OWNER_NAME(o) \
    case SyscallOwner::o: \
        return #o;
        QUORIL_SYSCALL_OWNERS(QUORIL_OWNER_NAME)
#undef QUORIL_OWNER_NAME
    }
    return "?";
}

namespace {

// Stands in for every call whose subsystem is not built yet: reports it and
// returns the usual fallback (the empty string for calls named with "$",
// otherwise 0).
void notImplemented(void* self, CallContext& call)
{
    const auto* entry = static_cast<const SyscallEntry*>(self);
    call.reportNotImplemented(*entry);
    std::string_view name = entry->name;
    if (!name.empty() && name.back() == '$')
        call.returnText("");
    else
        call.returnInt(0);
}

} // namespace

SyscallTable::SyscallTable()
{
    int n = 0;
#define QUORIL_ADD_SYSCALL(id_, name_, owner_) \
    { \
        SyscallEntry* e = slotFor(id_); \
        e->id = id_; \
        e->name = name_; \
        e->owner = SyscallOwner::owner_; \
        e->handler = notImplemented; \
        e->self = e; \
        m_order[n++] = id_; \
    }
    QUORIL_SYSCALLS(QUORIL_ADD_SYSCALL)
#undef QUORIL_ADD_SYSCALL
}

SyscallEntry* SyscallTable::slotFor(uint32_t id)
{
    uint32_t i = (id * 0x9E3779B1u) >> (32 - kBits);
    while (m_slots[i].id != 0 && m_slots[i].id != id)
        i = (i + 1) & (kSlots - 1);
    return &m_slots[i];
}

bool SyscallTable::bind(uint32_t id, SyscallHandler handler, void* self, bool selfManaging)
{
    SyscallEntry* e = slotFor(id);
    if (e->id != id)
        return false;
    e->handler = handler;
    e->self = self;
    e->implemented = true;
    e->selfManaging = selfManaging;
    return true;
}

} // namespace quoril::runtime
