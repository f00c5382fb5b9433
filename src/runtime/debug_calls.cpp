// Debug output of scripts: to the debug log, and as a box on the clipboard.
#include "runtime/debug_calls.h"

#include "base/sjis_text.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <cstdio>

namespace quoril::runtime {

std::string argumentText(const CallContext& call)
{
    std::string out;
    char number[64];
    for (int k = 1; k <= call.argc(); ++k) {
        const ScriptValue& v = call.arg(k);
        switch (v.type) {
        case kTypeInt:
            std::snprintf(number, sizeof number, "%d ", v.i);
            out += number;
            break;
        case kTypeFloat:
            // "%f " of the largest float is 47 characters.
            std::snprintf(number, sizeof number, "%f ", static_cast<double>(v.f));
            out += number;
            break;
        case kTypeString:
            out += v.text();
            out += ' ';
            break;
        case kTypeIntArray:
            out += "[INT_ARRAY] ";
            break;
        case kTypeFloatArray:
            out += "[FIXED_ARRAY] ";
            break;
        case kTypeStringArray:
            out += "[STRING_ARRAY] ";
            break;
        default:
            break;
        }
    }
    return out;
}

std::string debugEntry(ScriptRuntime& runtime, std::string_view text)
{
    std::vector<ChainEntry> chain = runtime.errors().context().callChain();
    std::string names;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        names += '\n';
        names += it->objectName;
        names += '(' + std::to_string(it->line) + ')';
    }
    names = base::toLowerAscii(names);
    for (size_t at = names.find(".qro"); at != std::string::npos; at = names.find(".qro", at + 4))
        names[at + 3] = 's';
    std::string out(text);
    out += names;
    out += "\n-------------------";
    return out;
}

namespace {

class DebugCalls final : public CallArea {
public:
    explicit DebugCalls(ScriptRuntime& runtime) : m_runtime(runtime) {}

    void log(CallContext& c)
    {
        if (!m_runtime.releaseMode())
            m_runtime.errors().DebugLog(debugEntry(m_runtime, argumentText(c)));
        c.returnInt(0);
    }

    // The debug box: logged, put on the clipboard as the plain copy (so an
    // error report that follows is appended to it), and shown with OK. The
    // box takes no report copy of its own, which would put the text on the
    // clipboard twice. Silent in release mode like the log.
    void box(CallContext& c)
    {
        if (!m_runtime.releaseMode()) {
            ErrorReporter& errors = m_runtime.errors();
            std::string text = debugEntry(m_runtime, argumentText(c));
            errors.DebugLog(text);
            errors.copyPlain(text);
            errors.showBox(text, platform::BoxIcon::Error, platform::BoxButtons::Ok);
        }
        c.returnInt(0);
    }

private:
    ScriptRuntime& m_runtime;
};

} // namespace

void registerDebugCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<DebugCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&DebugCalls::log>(sys::debug_log, calls);
    binder.bind<&DebugCalls::box>(sys::debug_box, calls);
}

} // namespace quoril::runtime
