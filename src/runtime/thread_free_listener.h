// Told when a script thread is freed, so that the parts holding state per
// thread let go of it: event handlers, the font stack, input areas. Each
// such part registers with the thread list.
#pragma once

namespace quoril::runtime {

struct ScriptThread;

class ThreadFreeListener {
public:
    virtual ~ThreadFreeListener() = default;
    virtual void threadFreed(ScriptThread& thread) = 0;
};

} // namespace quoril::runtime
