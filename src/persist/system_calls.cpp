// Marking names seen, asking about them and about read marks, and the
// always-read filter.
#include "persist/system_calls.h"

#include "persist/system_data.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::persist {

namespace {

// Gives scripts access to the seen names and read marks. Each handler takes its text from argument
// 1, passes it to a store of SystemData and returns an integer. registerSystemCalls creates the
// one instance and binds its handlers to their call numbers.
class SystemCalls final : public runtime::CallArea {
public:
    explicit SystemCalls(SystemData& data) : m_data(data) {}

    // 0 also covers a name that was there already; -1 means the table is full.
    void markSeen(runtime::CallContext& c) { c.returnInt(m_data.seenNames().add(c.argText(1)) ? 0 : -1); }
    void isSeen(runtime::CallContext& c) { c.returnInt(m_data.seenNames().contains(c.argText(1)) ? 1 : 0); }
    void hasReadMarks(runtime::CallContext& c) { c.returnInt(m_data.readMarks().has(c.argText(1)) ? 1 : 0); }
    void setAlwaysRead(runtime::CallContext& c)
    {
        m_data.readMarks().setAlwaysRead(c.argText(1));
        c.returnInt(0);
    }

private:
    // Held by reference, so the data must outlive every call made through the table.
    SystemData& m_data;
};

} // namespace

void registerSystemCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, SystemData& data)
{
    // The runtime takes ownership; the pointer returned is only for the bindings below.
    auto* calls = runtime.adoptCallArea(std::make_unique<SystemCalls>(data));
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::SystemFile);
    binder.bind<&SystemCalls::markSeen>(runtime::sys::mark_name_seen, calls);
    binder.bind<&SystemCalls::isSeen>(runtime::sys::is_name_seen, calls);
    binder.bind<&SystemCalls::hasReadMarks>(runtime::sys::has_read_marks, calls);
    binder.bind<&SystemCalls::setAlwaysRead>(runtime::sys::set_always_read_filter, calls);
}

} // namespace quoril::persist
