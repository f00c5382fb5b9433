// The window-event handler chain: every subsystem that needs window events
// adds a handler; each event goes to the handlers in order.
#pragma once

#include "platform/window_event.h"

#include <vector>

namespace quoril::shell {

class EventHandler {
public:
    virtual ~EventHandler() = default;
    // True when the event was handled; `result` may be set for the sender.
    virtual bool handle(const platform::WindowEvent& event, int& result) = 0;
};

class HandlerChain {
public:
    static constexpr size_t kMaxHandlers = 256;

    // Adding a handler that is already there does nothing; false when the
    // chain is full.
    bool add(EventHandler* handler);
    // Removal closes the gap.
    void remove(EventHandler* handler);
    size_t size() const { return m_handlers.size(); }

    struct Outcome {
        bool handled = false;
        int result = 0;
    };
    // Calls every handler in order (all of them, as each may want to see the
    // event) with a result word that starts at 0.
    Outcome dispatch(const platform::WindowEvent& event);

private:
    std::vector<EventHandler*> m_handlers;
};

} // namespace quoril::shell
