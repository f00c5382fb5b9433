// Registering and releasing data sources from scripts.
#include "data/data_calls.h"

#include "data/data_lookup.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::data {

namespace {

// Passes script calls on to the lookup, which is borrowed and has to outlive this object.
class DataCalls final : public runtime::CallArea {
public:
    explicit DataCalls(DataLookup& lookup) : m_lookup(lookup) {}

    void add(runtime::CallContext& c)
    {
        // The source kind this returns is dropped: the script gets 0 whether or not a source was
        // loaded.
        m_lookup.addScriptSource(c.argText(1));
        c.returnInt(0);
    }
    void release(runtime::CallContext& c)
    {
        m_lookup.releaseScriptSource(c.argText(1));
        c.returnInt(0);
    }

private:
    DataLookup& m_lookup;
};

} // namespace

void registerDataCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, DataLookup& lookup)
{
    // The runtime takes over the object, and the returned pointer is what both bindings call, so
    // it must stay valid while the table is used.
    auto* calls = runtime.adoptCallArea(std::make_unique<DataCalls>(lookup));
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Data);
    binder.bind<&DataCalls::add>(runtime::sys::add_data_source, calls);
    binder.bind<&DataCalls::release>(runtime::sys::release_data_source, calls);
}

} // namespace quoril::data
