// What the scheduling cycle asks of the menus and the system requests:
// handle them once per cycle and say whether a load or the title is asked
// for. The shell's menus and the request processor provide it; the engine
// hands it to the scheduler.
#pragma once

namespace quoril::runtime {

// The defaults are the answers of an engine without menus: nothing asked.
class MenuRequests {
public:
    virtual ~MenuRequests() = default;

    // Menu mode check and the pending system request, while no composition
    // runs.
    virtual void menuModeCheck() {}
    // After menuModeCheck: a saved game is to be loaded (the run ends with 2)
    // or the title is asked for (the run ends with 5).
    virtual bool loadRequested() { return false; }
    virtual bool titleRequested() { return false; }
    // The skip and choice states changed: the menu shows them again.
    virtual void refreshMenu() {}
};

} // namespace quoril::runtime
