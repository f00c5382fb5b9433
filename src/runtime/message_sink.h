// Where the interpreter's text instructions deliver their work. The text
// console provides it; the engine hands it to the interpreter.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quoril::runtime {

struct ScriptValue;

// The defaults collect messages and drop them, as an engine without a
// console does.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    // 0x841: the pending message is complete. Returns true when the
    // instruction must run again next cycle (the console is still busy);
    // the sink clears `pending` once it has taken the text.
    virtual bool message(std::string& pending)
    {
        pending.clear();
        return false;
    }
    // 0x842: a message control with its letter text and the popped values
    // (first popped first).
    virtual void control(std::string_view control, std::span<const ScriptValue> values) {}
};

} // namespace quoril::runtime
