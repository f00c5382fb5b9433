// Told at every line marker, after the frame's line is stored: the skip
// modes' already-read flag, and later the debugger link. The runtime hands
// it to the interpreter.
#pragma once

namespace quoril::runtime {

struct ScriptFrame;
struct ScriptThread;

class LineListener {
public:
    virtual ~LineListener() = default;
    virtual void lineReached(ScriptThread& thread, ScriptFrame& frame) {}
};

} // namespace quoril::runtime
