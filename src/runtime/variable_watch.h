// The developer's variable watch: shown again after each cycle and before
// each script error report. The developer aids provide it; the engine hands
// it to the scheduler.
#pragma once

namespace quoril::runtime {

class VariableWatch {
public:
    virtual ~VariableWatch() = default;
    virtual void update() {}
};

} // namespace quoril::runtime
