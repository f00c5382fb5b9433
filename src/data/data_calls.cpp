// Registering and releasing data sources from scripts.
#include "data/data_calls.h"

#include "data/data_lookup.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::data {

namespace {

class DataCalls final : public runtime::CallArea {
public:
    explicit DataCalls(DataLookup& lookup) : m_lookup(lookup) {}

    void add(runtime::CallContext& c)
    {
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
    auto* calls = runtime.adoptCallArea(std::make_unique<DataCalls>(lookup));
    table.bind<&DataCalls::add>(0x4FAC462C, calls);
    table.bind<&DataCalls::release>(0xF4BB403D, calls);
}

} // namespace quoril::data
