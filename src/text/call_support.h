// Helpers the text calls share: reports in the engine's text, and leaving
// the stack of a self-managing call as an ordinary call would.
#pragma once

#include "base/cp932.h"
#include "base/message_format.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::text {

inline void reportCall(runtime::CallContext& c, const char* utf8)
{
    c.error(base::escapeFormat(base::engineText(utf8)));
}

// Drops the call's arguments and, in the keep form, pushes the result:
// what the dispatcher does after an ordinary call. A self-managing call
// does it before it opens a hook's frame above its own.
inline void finishCall(runtime::CallContext& c, int32_t result)
{
    runtime::ScriptThread& t = c.thread();
    runtime::ScriptFrame& f = t.current();
    const int32_t base = c.argBase();
    for (int32_t i = base; i < f.top; ++i)
        runtime::release(t.stack[i]);
    f.top = base;
    if (c.keep()) {
        t.stack.ensure(f.top + 1);
        t.stack[f.top++] = runtime::ScriptValue::makeInt(result);
    }
}

} // namespace quoril::text
