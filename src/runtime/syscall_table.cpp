// The table built from the identifier list, with per-owner placeholders.
#include "runtime/syscall_table.h"

#include "base/message_format.h"
#include "runtime/call_context.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quoril::runtime {

const char* ownerName(SyscallOwner owner)
{
    switch (owner) {
// Turns each owner of the list into a case that returns its own spelling, so a new owner needs no
// change here.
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
    // For a placeholder, self is the table entry itself, as the constructor sets it; bind replaces
    // handler and self together.
    const auto* entry = static_cast<const SyscallEntry*>(self);
    call.reportNotImplemented(*entry);
    std::string_view name = entry->name;
    if (!name.empty() && name.back() == '$')
        call.returnText("");
    else
        call.returnInt(0);
}

} // namespace

// Enters each listed call as a placeholder and records the list order in m_order, which forEach
// follows. Placeholders point at their own entries, so a copied table would still refer to the
// entries of the first one.
SyscallTable::SyscallTable()
{
    int n = 0;
#define QUORIL_ADD_SYSCALL(id_, symbol_, name_, owner_) \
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

// Gives the slot that holds id, or the empty slot where it would go. The probe must stay the same
// as in find(), or entries stored here would not be found there.
SyscallEntry* SyscallTable::slotFor(uint32_t id)
{
    // The product wraps at 32 bits and its top 11 bits are the index, 0 to 2047: id 1 starts at
    // slot 1265.
    uint32_t i = (id * 0x9E3779B1u) >> (32 - kBits);
    // Id 0 marks an empty slot. The loop ends because 499 identifiers leave most of the 2048 slots
    // empty; the mask wraps 2047 to 0.
    while (m_slots[i].id != 0 && m_slots[i].id != id)
        i = (i + 1) & (kSlots - 1);
    return &m_slots[i];
}

BindResult SyscallTable::bind(SyscallOwner from, uint32_t id, SyscallHandler handler, void* self, CallKind kind)
{
    SyscallEntry* e = slotFor(id);
    // Id 0 needs its own test, since the empty slot found for it would compare equal.
    if (id == 0 || e->id != id)
        return BindResult::NotInList;
    if (e->owner != from)
        return BindResult::WrongOwner;
    if (e->implemented)
        return BindResult::AlreadyBound;
    e->handler = handler;
    e->self = self;
    e->implemented = true;
    e->selfManaging = kind == CallKind::SelfManaging;
    return BindResult::Bound;
}

std::string bindFailureMessage(BindResult result, SyscallOwner from, uint32_t id, const SyscallEntry* entry)
{
    std::string call = base::formatMessage("system call 0x%08X", {int64_t {id}});
    // The entry is null when the identifier is not in the list, and some calls have an empty name.
    if (entry && *entry->name)
        call += std::string(" (") + entry->name + ")";
    switch (result) {
    case BindResult::Bound:
        break;
    case BindResult::NotInList:
        return call + " is not in the identifier list; " + ownerName(from) + " cannot bind it";
    case BindResult::WrongOwner:
        return call + " belongs to " + ownerName(entry->owner) + "; " + ownerName(from) + " cannot bind it";
    case BindResult::AlreadyBound:
        return call + " is bound twice (the second time by " + ownerName(from) + ")";
    }
    return call + " was bound";
}

void SyscallBinder::bind(SyscallId call, SyscallHandler handler, void* self, CallKind kind)
{
    BindResult result = m_table.bind(m_owner, call.id, handler, self, kind);
    // The entry is looked up again only for the message, which needs the call's name and listed
    // owner.
    if (result != BindResult::Bound)
        throw BindError(bindFailureMessage(result, m_owner, call.id, m_table.find(call.id)));
}

std::string syscallListing(const SyscallTable& table)
{
    std::vector<const SyscallEntry*> entries;
    table.forEach([&](const SyscallEntry& e) { entries.push_back(&e); });
    // Sorts pointers into the table, so the entries stay in their slots.
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->id < b->id; });
    std::string out;
    char line[160];
    for (const SyscallEntry* e : entries) {
        std::snprintf(line, sizeof line, "0x%08X %s %s %s\n", static_cast<unsigned>(e->id), ownerName(e->owner),
            *e->name ? e->name : "-", e->implemented ? "implemented" : "placeholder");
        out += line;
    }
    return out;
}

} // namespace quoril::runtime
