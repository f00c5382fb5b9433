// The headless window's event queue and held-key state.
#include "platform/headless/headless_window.h"

namespace quoril::platform {

bool HeadlessWindow::create(const WindowSpec& wanted)
{
    m_spec = wanted;
    m_title = wanted.title;
    m_created = true;
    return true;
}

bool HeadlessWindow::pollEvent(WindowEvent& event)
{
    if (m_queue.empty())
        return false;
    event = std::move(m_queue.front());
    m_queue.pop_front();
    if ((event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp) && event.key >= 0 && event.key < 256)
        m_held[static_cast<size_t>(event.key)] = event.kind == EventKind::KeyDown;
    if (event.kind == EventKind::FocusLost)
        m_held.fill(false);
    return true;
}

} // namespace quoril::platform
