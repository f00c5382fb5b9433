// What the runtime asks of the read marks: a record per script object, and
// whether a line was read before. Persistence provides it; the engine hands
// it to the runtime.
#pragma once

#include <cstdint>
#include <string>

namespace quoril::runtime {

struct ScriptFrame;

// The defaults are the answers of an engine without read marks: no record,
// nothing read before.
class ReadMarks {
public:
    virtual ~ReadMarks() = default;

    // The read-mark record of the object `name` (upper-cased file name) with
    // `count` marks, kept by the read marks and attached to the loaded
    // object; nullptr when there is none.
    virtual void* attach(const std::string& name, int32_t count) { return nullptr; }
    // A line marker passed in `frame` (its line already stored): whether
    // that line was read before. The skip modes read text only once read.
    virtual bool lineAlreadyRead(const ScriptFrame& frame) { return false; }
    // Whether the always-read filter names the frame's object: lines of
    // other threads count as read then, though they are never marked.
    virtual bool alwaysRead(const ScriptFrame& frame) { return false; }
};

} // namespace quoril::runtime
