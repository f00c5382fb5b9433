// The fixed table of system calls: identifier -> handler, filled from the
// one identifier list. Lookup is a probe in a fixed array; it never allocates.
#pragma once

#include "runtime/syscall_ids.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quoril::runtime {

class CallContext;

// Base of the objects that hold a subsystem's system-call handlers; the
// runtime keeps them alive as long as the table that points at them.
class CallArea {
public:
    virtual ~CallArea() = default;
};

using SyscallHandler = void (*)(void* self, CallContext& call);

// How the dispatcher treats a handler's stack. An ordinary call leaves one
// result on top of its arguments (or asks to wait) and the dispatcher drops
// the arguments; a self-managing call arranges the stack and the frames
// itself (object calls, jumps, event raises) and the dispatcher does nothing
// after it.
enum class CallKind : uint8_t { Ordinary, SelfManaging };

enum class BindResult : uint8_t {
    Bound,
    NotInList,    // the identifier is not a row of the list
    AlreadyBound, // a handler is bound to it already
    WrongOwner,   // the list names another subsystem as its owner
};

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

    // Binds a handler for the subsystem `from` to an identifier of the
    // list. Only the identifier's listed owner may bind it, and only once;
    // anything else leaves the table as it was and says why. Call areas
    // bind through a SyscallBinder, which turns a failure into a BindError.
    [[nodiscard]] BindResult bind(SyscallOwner from, uint32_t id, SyscallHandler handler, void* self, CallKind kind);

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

// A wiring fault: a bind that the list does not allow. It is a fault of the
// program, never of game data, so it stops start-up in every build with a
// message that names the call and both subsystems.
class BindError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Every identifier of the table, one line each, sorted by identifier:
// "0x89ABCDEF OWNER NAME implemented|placeholder", with "-" for a call
// without a script name. The tools that list the calls print this.
std::string syscallListing(const SyscallTable& table);

// Explains a failed bind: "system call 0x3704C919 (restart) belongs to
// Channels; General cannot bind it".
std::string bindFailureMessage(BindResult result, SyscallOwner from, uint32_t id, const SyscallEntry* entry);

// What a subsystem's call area binds with: the table, for the owner it
// speaks for. bind() fails with a BindError, so a wrong bind cannot be
// overlooked:
//
//     SyscallBinder binder(table, SyscallOwner::Data);
//     binder.bind<&DataCalls::add>(sys::add_data_source, calls);
class SyscallBinder {
public:
    SyscallBinder(SyscallTable& table, SyscallOwner owner) : m_table(table), m_owner(owner) {}

    SyscallOwner owner() const { return m_owner; }

    void bind(SyscallId call, SyscallHandler handler, void* self, CallKind kind = CallKind::Ordinary);

    // Binds a member function of the call area: binder.bind<&Area::name>(sys::name, area).
    template <auto Method, typename T>
    void bind(SyscallId id, T* self, CallKind kind = CallKind::Ordinary)
    {
        bind(
            id, [](void* s, CallContext& c) { (static_cast<T*>(s)->*Method)(c); }, self, kind);
    }

    // The same table for another owner, for a call area that binds the
    // calls of two columns (the runtime's clock and general calls).
    SyscallBinder forOwner(SyscallOwner owner) const { return SyscallBinder(m_table, owner); }

private:
    SyscallTable& m_table;
    SyscallOwner m_owner;
};

} // namespace quoril::runtime
