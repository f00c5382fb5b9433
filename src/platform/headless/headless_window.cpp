// The headless window's event queue and held-key state.
#include "platform/headless/headless_window.h"

#include "platform/posix/termination_signals.h"
#include "platform/virtual_keys.h"

#include <algorithm>
#include <cstring>

namespace quoril::platform {

// Keeps a window purely as state: a queue of events, the held keys, the client size and a copy of
// the last picture. Key and menu strip state change when pollEvent hands an event out, not when it
// is queued, so a caller must poll to see them move. Full screen replaces the client size for a
// while and puts the windowed one back afterwards.
bool HeadlessWindow::create(const WindowSpec& wanted)
{
    m_spec = wanted;
    m_title = wanted.title;
    // The status strip is as high as the reserve the picture keeps for it;
    // a size the "user" gave before the window existed stays.
    if (!m_resizedByUser)
        m_client = {wanted.clientWidth, wanted.clientHeight + (wanted.statusBar ? menuBarHeight() + 10 : 0)};
    m_created = true;
    return true;
}

bool HeadlessWindow::pollEvent(WindowEvent& event)
{
    // A termination signal overtakes whatever is queued and is reported as a close request only
    // once.
    if (m_termination && !m_terminationSent && m_termination->arrived()) {
        m_terminationSent = true;
        event = WindowEvent::of(EventKind::CloseRequest);
        return true;
    }
    if (m_queue.empty())
        return false;
    event = std::move(m_queue.front());
    m_queue.pop_front();
    if ((event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp) && event.key >= 0 && event.key < 256)
        m_held[static_cast<size_t>(event.key)] = event.kind == EventKind::KeyDown;
    // The key-up of a key released without focus may never arrive, so no key stays held.
    if (event.kind == EventKind::FocusLost)
        m_held.fill(false);
    // Runs after the held keys are updated, because the strip also depends on whether Alt is down.
    followMenuStrip(event);
    return true;
}

void HeadlessWindow::followMenuStrip(const WindowEvent& event)
{
    if (!m_fullScreen)
        return;
    // As the SDL window does: the top three rows reveal the strip, and it
    // stays while the pointer is over it.
    if (event.kind == EventKind::MouseMove)
        m_pointerReveals = event.y <= 3 || (m_pointerReveals && event.y < m_stripHeight);
    bool shown = m_pointerReveals || keyHeld(Vk::kAlt);
    if (shown == m_stripShown)
        return;
    m_stripShown = shown;
    // Put at the front so the change is the next queued event delivered; a height of 0 means the
    // strip is hidden.
    m_queue.push_front(WindowEvent::of(EventKind::MenuStrip, shown ? m_stripHeight : 0));
}

void HeadlessWindow::showPicture(const PictureView& picture, const PixelRect& at, std::span<const PixelRect> changed)
{
    m_at = at;
    if (!picture.bits) {
        m_picture.clear();
        // Zero sizes make the next real picture count as resized, so it is copied whole.
        m_pictureW = m_pictureH = 0;
        return;
    }
    auto copy = [&](const PixelRect& r) {
        // Clips to the picture: x = -4 with w = 10 gives columns 0 to 5. The copy is packed at 3
        // bytes a pixel, whatever the stride of the source.
        int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        int x1 = std::min(r.x + r.w, picture.width), y1 = std::min(r.y + r.h, picture.height);
        for (int y = y0; y < y1; ++y)
            std::memcpy(&m_picture[(size_t(y) * size_t(picture.width) + size_t(x0)) * 3],
                picture.bits + ptrdiff_t(y) * picture.stride + ptrdiff_t(x0) * 3, size_t(std::max(x1 - x0, 0)) * 3);
        if (x1 > x0 && y1 > y0)
            m_uploaded += int64_t(x1 - x0) * (y1 - y0);
    };
    // After a size change the old pixels no longer line up, so the list of changed rectangles is
    // ignored.
    if (picture.width != m_pictureW || picture.height != m_pictureH) {
        m_pictureW = picture.width;
        m_pictureH = picture.height;
        m_picture.assign(size_t(picture.width) * size_t(picture.height) * 3, 0);
        copy({0, 0, picture.width, picture.height});
        return;
    }
    for (const PixelRect& r : changed)
        copy(r);
}

void HeadlessWindow::setClientSize(const ClientSize& size)
{
    // A size asked for during full screen is dropped, not kept for the return to the window.
    if (!m_fullScreen)
        m_client = size;
}

void HeadlessWindow::resizeByUser(const ClientSize& size)
{
    m_client = size;
    m_resizedByUser = true;
    m_queue.push_back(WindowEvent::of(EventKind::Resized));
}

bool HeadlessWindow::enterFullScreen(const DisplayMode& mode)
{
    bool known = false;
    for (const DisplayMode& m : m_modes)
        known = known ||
            (m.width == mode.width && m.height == mode.height && (mode.bits == 0 || m.bits == mode.bits) &&
                (mode.refresh == 0 || m.refresh == mode.refresh));
    if (!known)
        return false;
    // Saved only on the way in from the window; switching between two full-screen modes would
    // otherwise store the first mode's size as the windowed one.
    if (!m_fullScreen)
        m_windowedClient = m_client;
    m_fullScreen = true;
    m_fullMode = mode;
    m_client = {mode.width, mode.height};
    return true;
}

void HeadlessWindow::leaveFullScreen()
{
    if (!m_fullScreen)
        return;
    m_fullScreen = false;
    m_pointerReveals = m_stripShown = false;
    m_client = m_windowedClient;
}

} // namespace quoril::platform
