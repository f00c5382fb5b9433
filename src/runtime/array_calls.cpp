// New default arrays and element-by-element copies of arrays.
#include "runtime/array_calls.h"

#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::runtime {

namespace {

class ArrayCalls final : public CallArea {
public:
    void newIntArray(CallContext& c) { c.returnValue(defaultValue(kTypeIntArray)); }
    void newFloatArray(CallContext& c) { c.returnValue(defaultValue(kTypeFloatArray)); }
    void newStringArray(CallContext& c) { c.returnValue(defaultValue(kTypeStringArray)); }

    void copyIntArray(CallContext& c) { copy(c, kTypeIntArray); }
    void copyFloatArray(CallContext& c) { copy(c, kTypeFloatArray); }
    void copyStringArray(CallContext& c) { copy(c, kTypeStringArray); }

private:
    // A copy with the same type and dimensions; string elements become new
    // strings. Anything that is not an array gives a new default array of
    // the type the call makes.
    static void copy(CallContext& c, unsigned type)
    {
        const ScriptValue& from = c.arg(1);
        if (!isArrayType(from.type) || !from.a) {
            c.returnValue(defaultValue(type));
            return;
        }
        c.returnValue(ScriptValue::adoptArray(ScriptArray::copy(*from.a)));
    }
};

} // namespace

void registerArrayCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<ArrayCalls>());
    table.bind<&ArrayCalls::newIntArray>(0x3A49E325, calls);
    table.bind<&ArrayCalls::newFloatArray>(0xAAB68E6D, calls);
    table.bind<&ArrayCalls::newStringArray>(0x134D5585, calls);
    table.bind<&ArrayCalls::copyIntArray>(0x7FCF3C82, calls);
    table.bind<&ArrayCalls::copyFloatArray>(0xE2413EF9, calls);
    table.bind<&ArrayCalls::copyStringArray>(0x5BBAE511, calls);
}

} // namespace quoril::runtime
