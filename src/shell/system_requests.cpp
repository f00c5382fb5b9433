// The request codes and the script events they raise.
#include "shell/system_requests.h"

namespace quoril::shell {

void SystemRequests::post(int code)
{
    // Zero is the mark for "nothing pending", so it cannot be a request.
    if (code == 0)
        return;
    bool always = code >= 92 && code <= 95;
    if (!always && lockInForce())
        return;
    m_pending = code;
}

bool SystemRequests::mayPost(int code)
{
    if (m_menuMode != 0 && code == m_menuMode)
        return false;
    // The arrival is marked before post() looks at the lock, so request() can leave a mark even
    // when the code itself is refused.
    if (m_menuMode != 0)
        m_arrival = true;
    return true;
}

int SystemRequests::process(const Actions& actions)
{
    if (m_menuMode != 0 || m_pending == 0)
        return 0;
    int code = m_pending;
    // The slot is emptied before the callbacks run, so a request posted from inside one is kept
    // for the next call.
    m_pending = 0;
    struct Raise {
        int code;
        uint32_t event;
    };
    static constexpr Raise kRaised[] = {{1, 0xAAF02220}, {3, 0x7CE76169}, {91, 0x5399D3AF}, {92, 0x57B19BF8},
        {93, 0xAD050BFF}, {95, 0x4A6BF175}, {96, 0x5CF65741}, {97, 0x2BF167D7}, {98, 0xCA908215},
        {99, 0x24B05F59}};
    for (const Raise& r : kRaised)
        if (r.code == code && actions.raise)
            actions.raise(r.event, 0, 0);
    if (code == 94 && actions.raise)
        actions.raise(0xEDF9F4F1, 1, actions.wideMode ? actions.wideMode() : 0);
    if ((code == 2 || code == 4 || code == 5 || code == 6) && actions.saveLoad)
        actions.saveLoad(code);
    m_lastHandled = code;
    return code;
}

bool SystemRequests::takeArrival()
{
    bool was = m_arrival;
    m_arrival = false;
    return was;
}

void SystemRequests::enterMenuMode()
{
    // A nonzero m_menuMode is what says menu mode is on, so 9999 fills in when no request opened
    // it.
    m_menuMode = m_lastHandled != 0 ? m_lastHandled : 9999;
    m_lastHandled = 0;
    m_pending = 0;
    m_arrival = false;
}

void SystemRequests::leaveMenuMode()
{
    m_menuMode = 0;
    m_lastHandled = 0;
}

void SystemRequests::reset()
{
    // The lock flag is not touched: it outlives a reset.
    m_pending = 0;
    m_lastHandled = 0;
    m_menuMode = 0;
    m_arrival = false;
}

} // namespace quoril::shell
