// Handler chain: a plain ordered list; handlers may add or remove others
// while an event is being dispatched, so dispatch walks a copy.
#include "shell/handler_chain.h"

#include <algorithm>

namespace quoril::shell {

bool HandlerChain::add(EventHandler* handler)
{
    if (!handler)
        return false;
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end())
        return true;
    if (m_handlers.size() >= kMaxHandlers)
        return false;
    m_handlers.push_back(handler);
    return true;
}

void HandlerChain::remove(EventHandler* handler)
{
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

HandlerChain::Outcome HandlerChain::dispatch(const platform::WindowEvent& event)
{
    Outcome outcome;
    std::vector<EventHandler*> order = m_handlers;
    for (EventHandler* h : order) {
        if (std::find(m_handlers.begin(), m_handlers.end(), h) == m_handlers.end())
            continue;
        int result = outcome.result;
        if (h->handle(event, result)) {
            outcome.handled = true;
            outcome.result = result;
        }
    }
    return outcome;
}

} // namespace quoril::shell
