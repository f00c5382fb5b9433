// System requests posted by the menu commands and keys, held until the
// request processor hands them to the scripts, and the system-menu lock.
#pragma once

#include <cstdint>
#include <functional>

namespace quoril::shell {

class SystemRequests {
public:
    // Codes 92..95 are always stored; the others only while the
    // system-menu lock is not in force. A newer code replaces an older one.
    void post(int code);
    // False (and nothing posted) when the code is the one that opened menu
    // mode; otherwise marks an arrival while menu mode is on.
    bool mayPost(int code);
    // Both together, as the menu and keys use them.
    void request(int code)
    {
        if (mayPost(code))
            post(code);
    }

    int pending() const { return m_pending; }
    int lastHandled() const { return m_lastHandled; }
    bool lockInForce() const { return m_lock && m_lastHandled == 0; }
    void setLock(bool on) { m_lock = on; }
    bool lockFlag() const { return m_lock; }
    int menuModeRequest() const { return m_menuMode; }
    bool arrivalMark() const { return m_arrival; }

    // What the processor does with a taken request: raise a script event
    // (with the arguments), or a save or load action of the persistence.
    struct Actions {
        std::function<void(uint32_t event, int argc, int32_t arg)> raise;
        std::function<int32_t()> wideMode;
        std::function<void(int code)> saveLoad; // codes 2, 4, 5, 6
    };
    // Outside menu mode: takes the pending request and acts on it; the code
    // becomes the last handled one. Returns the handled code (0: none).
    int process(const Actions& actions);
    // The menu-mode check: true once after an arrival in menu mode (the
    // caller raises event 0x42629F01).
    bool takeArrival();

    void enterMenuMode();
    void leaveMenuMode();
    // The game reset clears menu mode, the arrival, the pending and the
    // last handled request.
    void reset();

private:
    int m_pending = 0;
    int m_lastHandled = 0;
    int m_menuMode = 0;
    bool m_arrival = false;
    bool m_lock = false;
};

} // namespace quoril::shell
