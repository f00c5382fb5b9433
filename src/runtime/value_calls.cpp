// Array allocation and variable access by name.
#include "runtime/value_calls.h"

#include "base/cp932.h"
#include "base/name_hash.h"
#include "base/sjis_text.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <algorithm>

namespace quoril::runtime {

namespace {

// Arrays larger than this are refused: a size this large is a script fault,
// and the element count must stay far from overflowing the allocation size.
constexpr int64_t kMaxArrayElements = int64_t(1) << 26;

// The search for '@' starts at the second character, so the leading sigil of a global is not taken
// for a group mark: "@x" becomes "@x@GLOBAL", while "@x@G" stays as it is. The result is never
// empty, since even an empty name gets the suffix.
std::string completedName(std::string_view name)
{
    std::string out(name);
    if (out.size() <= 1 || out.find('@', 1) == std::string::npos)
        out += "@GLOBAL";
    return out;
}

// Each handler reads its arguments from the CallContext, counted from 1, and hands back a value on
// every path, also after reporting an error. The object holds nothing but the runtime reference,
// so the variables themselves stay with the runtime.
class ValueCalls final : public CallArea {
public:
    explicit ValueCalls(ScriptRuntime& runtime) : m_runtime(runtime) {}

    // Of the three array calls, this one alone reports a size below 1; the other two raise it to 1
    // silently.
    void newIntArray(CallContext& c) { newArray(c, kTypeInt, true); }
    void newFloatArray(CallContext& c) { newArray(c, kTypeFloat, false); }
    void newStringArray(CallContext& c) { newArray(c, kTypeString, false); }

    void getVariable(CallContext& c)
    {
        std::string name = completedName(c.argText(1));
        ScriptValue* v = m_runtime.FindAnyVariable(base::nameHash(name));
        if (!v) {
            c.error(base::engineText("get_variable : 変数[ %s ]は存在しません"), {std::string_view(name)});
            c.returnInt(0);
            return;
        }
        // A variable of an object type yields 0 here instead of whatever its integer field holds.
        c.returnInt(isObjectType(v->type) ? 0 : v->i);
    }

    void getVariableText(CallContext& c)
    {
        std::string name = completedName(c.argText(1));
        ScriptValue* v = m_runtime.FindAnyVariable(base::nameHash(name));
        if (!v) {
            c.error(base::engineText("get_variable$ : 変数[ %s ]は存在しません"), {std::string_view(name)});
            c.returnText("");
            return;
        }
        c.returnText(v->text());
    }

    void setVariable(CallContext& c)
    {
        std::string name = completedName(c.argText(1));
        char sigil = name.empty() ? 0 : name[0];
        unsigned cls;
        if (sigil == '#')
            cls = kClassEternal;
        else if (sigil == '@')
            cls = kClassGlobal;
        else if (sigil == '%')
            cls = kClassThreadGlobal;
        else {
            const char* text = sigil == '_' ? "set_variable : [ %s ]ローカル変数は設定できません"
                                            : "set_variable : [ %s ]変数名が間違っています";
            c.error(base::engineText(text), {std::string_view(name)});
            c.returnInt(0);
            return;
        }
        const ScriptValue& value = c.arg(2);
        uint32_t hash = base::nameHash(name);
        // Integers and strings are stored (the variable takes the value's
        // type); values of other types leave the variable as it was.
        if (value.type == kTypeInt) {
            m_runtime.StoreVariable(ScriptValue::makeInt(value.i), hash, cls, nullptr);
        } else if (value.type == kTypeString) {
            ScriptValue copy = value;
            // The stored copy needs a reference of its own, because the argument keeps its own as
            // well.
            retain(copy);
            m_runtime.StoreVariable(copy, hash, cls, nullptr);
        } else if (!m_runtime.FindVariable(hash, cls, nullptr)) {
            // A variable that does not exist yet is still created, with the default value of the
            // argument's type, so a later lookup by name finds it.
            m_runtime.StoreVariable(defaultValue(value.type), hash, cls, nullptr);
        }
        c.returnInt(0);
    }

    // Differs from getVariable in that a missing variable gives 0 without an error.
    void peekInt(CallContext& c)
    {
        ScriptValue* v = m_runtime.FindAnyVariable(base::nameHash(completedName(c.argText(1))));
        c.returnInt(v && !isObjectType(v->type) ? v->i : 0);
    }

    void peekText(CallContext& c)
    {
        ScriptValue* v = m_runtime.FindAnyVariable(base::nameHash(completedName(c.argText(1))));
        c.returnText(v ? v->text() : std::string_view());
    }

    // Unlike the other calls by name, this one appends no group, so the script must pass the
    // complete name. Hashes above 0x7FFFFFFF come back as negative integers.
    void hashOfName(CallContext& c)
    {
        c.returnInt(static_cast<int32_t>(base::nameHash(base::toLowerAscii(c.argText(1)))));
    }

private:
    void newArray(CallContext& c, uint8_t elementType, bool checkSizes)
    {
        // With no arguments the loop still runs once, for one dimension; arguments past the third
        // are ignored.
        int n = std::clamp(c.argc(), 1, 3);
        int32_t sizes[3] = {1, 1, 1};
        for (int k = 1; k <= n; ++k) {
            int32_t size = c.argInt(k);
            if (size < 1) {
                if (checkSizes)
                    c.error(base::engineText("配列数は1以上を指定してください。"));
                size = 1; // a dimension of 0 would make every index divide by zero
            }
            // Sizes are aligned to the right and the unused leading dimensions stay 1: sizes 4 and
            // 5 give {1, 4, 5}, a single 7 gives {1, 1, 7}.
            sizes[3 - n + (k - 1)] = size;
        }
        if (int64_t(sizes[0]) * sizes[1] * sizes[2] > kMaxArrayElements) {
            c.error(base::engineText("配列が大きすぎます(%d x %d x %d)"),
                {int64_t(sizes[0]), int64_t(sizes[1]), int64_t(sizes[2])});
            // The script still receives a usable array, of one element, after the error.
            sizes[0] = sizes[1] = sizes[2] = 1;
        }
        c.returnValue(ScriptValue::adoptArray(ScriptArray::create(elementType, sizes[0], sizes[1], sizes[2])));
    }

    ScriptRuntime& m_runtime;
};

} // namespace

// The runtime adopts the handler object and the table is bound to the plain pointer it returns, so
// the object must live as long as the table can be called.
void registerValueCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<ValueCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::Values);
    binder.bind<&ValueCalls::newIntArray>(sys::make_int_array, calls);
    binder.bind<&ValueCalls::newFloatArray>(sys::make_float_array, calls);
    binder.bind<&ValueCalls::newStringArray>(sys::make_string_array, calls);
    binder.bind<&ValueCalls::getVariable>(sys::get_variable, calls);
    binder.bind<&ValueCalls::getVariableText>(sys::get_variable_text, calls);
    binder.bind<&ValueCalls::setVariable>(sys::set_variable, calls);
    binder.bind<&ValueCalls::peekInt>(sys::peek_variable, calls);
    binder.bind<&ValueCalls::peekText>(sys::peek_variable_text, calls);
    binder.bind<&ValueCalls::hashOfName>(sys::name_hash, calls);
}

} // namespace quoril::runtime
