// The identifier list and its binding rules: every row named and owned,
// and the binds the list does not allow failing with a message that says why.
#include "runtime/call_context.h"
#include "runtime/syscall_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace quoril;
using runtime::BindError;
using runtime::BindResult;
using runtime::SyscallBinder;
using runtime::SyscallOwner;
using runtime::SyscallTable;

namespace {

void handler(void*, runtime::CallContext&) {}

TEST(SyscallIds, EveryRowHasItsOwnSymbolAndTheSymbolsMatchTheList)
{
    // One row of data per identifier and one loop over them: expanding an
    // expectation per row made this file the slowest of the build.
    struct Row {
        const char* symbol;
        runtime::SyscallId named;
        uint32_t id;
        SyscallOwner owner;
    };
    static const Row rows[] = {
#define QUORIL_ROW(id_, symbol, name, owner_) {#symbol, runtime::sys::symbol, id_, SyscallOwner::owner_},
        QUORIL_SYSCALLS(QUORIL_ROW)
#undef QUORIL_ROW
    };
    std::set<uint32_t> ids;
    for (const Row& row : rows) {
        EXPECT_EQ(row.named.id, row.id) << row.symbol;
        EXPECT_EQ(row.named.owner, row.owner) << row.symbol;
        ids.insert(row.id);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(runtime::kSyscallCount));
    EXPECT_EQ(runtime::sys::get_variable_text.id, 0x160176BEu);
    EXPECT_EQ(runtime::sys::ps_sprite_xmodify_get_float.id, 0xE76F8A65u);
}

TEST(SyscallBinding, TheListsOwnerBindsOnce)
{
    SyscallTable table;
    EXPECT_EQ(table.bind(SyscallOwner::Pages, runtime::sys::page_create.id, handler, nullptr,
                  runtime::CallKind::Ordinary),
        BindResult::Bound);
    const runtime::SyscallEntry* e = table.find(runtime::sys::page_create.id);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->implemented);
    EXPECT_FALSE(e->selfManaging);
}

TEST(SyscallBinding, BindsTheListDoesNotAllowFailWithTheirReason)
{
    struct Case {
        const char* name;
        SyscallOwner from;
        runtime::SyscallId call;
        BindResult result;
        const char* message;
    };
    const Case cases[] = {
        {"identifier not in the list", SyscallOwner::General, {0x12345678, SyscallOwner::General},
            BindResult::NotInList,
            "system call 0x12345678 is not in the identifier list; General cannot bind it"},
        {"zero is no identifier", SyscallOwner::General, {0, SyscallOwner::General}, BindResult::NotInList,
            "system call 0x00000000 is not in the identifier list; General cannot bind it"},
        {"another subsystem's call", SyscallOwner::General, runtime::sys::restart, BindResult::WrongOwner,
            "system call 0x3704C919 belongs to Channels; General cannot bind it"},
        {"a named call of another subsystem", SyscallOwner::Sprites, runtime::sys::page_create,
            BindResult::WrongOwner, "system call 0x83D81F59 (page_create) belongs to Pages; Sprites cannot bind it"},
        {"bound twice", SyscallOwner::Values, runtime::sys::get_variable, BindResult::AlreadyBound,
            "system call 0x6E83677A (get_variable) is bound twice (the second time by Values)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyscallTable table;
        ASSERT_EQ(table.bind(SyscallOwner::Values, runtime::sys::get_variable.id, handler, nullptr,
                      runtime::CallKind::Ordinary),
            BindResult::Bound);
        int self = 0;
        EXPECT_EQ(table.bind(c.from, c.call.id, handler, &self, runtime::CallKind::SelfManaging), c.result);
        // A refused bind leaves the entry as it was.
        if (const runtime::SyscallEntry* e = table.find(c.call.id)) {
            EXPECT_NE(e->self, &self);
            EXPECT_FALSE(e->selfManaging);
        }

        // Through a binder, as every call area binds, the same bind stops
        // start-up with that message.
        try {
            SyscallBinder(table, c.from).bind(c.call, handler, &self);
            ADD_FAILURE() << "the bind went through";
        } catch (const BindError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

} // namespace
