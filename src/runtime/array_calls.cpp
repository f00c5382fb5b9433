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
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&ArrayCalls::newIntArray>(sys::default_int_array, calls);
    binder.bind<&ArrayCalls::newFloatArray>(sys::default_float_array, calls);
    binder.bind<&ArrayCalls::newStringArray>(sys::default_string_array, calls);
    binder.bind<&ArrayCalls::copyIntArray>(sys::copy_int_array, calls);
    binder.bind<&ArrayCalls::copyFloatArray>(sys::copy_float_array, calls);
    binder.bind<&ArrayCalls::copyStringArray>(sys::copy_string_array, calls);
}

} // namespace quoril::runtime
