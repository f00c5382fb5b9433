// The tracking handler's record of button gestures and the tracking poll
// that reports them.
#include "shell/pointer_tracking.h"

#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/input_state.h"

#include <cstdlib>

namespace quoril::shell {

using platform::EventKind;
using platform::MouseButton;

// Recognises button gestures in two stages. handle() notes presses and releases in the current
// snapshot as window events arrive; poll() compares that with the previous snapshot, decides what
// the gesture has become and returns the script calls. A click or drag is therefore settled by a
// later poll, not by the event. In the time fields 0 means nothing is waiting, and a handler
// number of 0 means no call.
PointerTracking::PointerTracking(InputState& input, platform::Window& window,
    std::function<std::array<int32_t, 2>(int, int)> toGame, std::function<int32_t()> now)
    : m_input(input), m_window(window), m_toGame(std::move(toGame)), m_now(std::move(now))
{}

void PointerTracking::start(uint32_t onMove, uint32_t onChange, uint32_t onKey)
{
    m_onMove = onMove;
    m_onChange = onChange;
    m_onKey = onKey;
    m_current = Snapshot {};
    m_previous = Snapshot {};
    m_current.x = m_input.MouseX();
    m_current.y = m_input.MouseY();
    // Wrapping in 32 bits, as script arithmetic does.
    m_previous.x = static_cast<int32_t>(static_cast<uint32_t>(m_current.x) - 999u);
    m_previous.y = static_cast<int32_t>(static_cast<uint32_t>(m_current.y) - 999u);
    m_running = true;
}

void PointerTracking::stop()
{
    // From here on handle() and poll() do nothing, so a button still down gets no release here;
    // the capture and the confinement must end now.
    m_running = false;
    m_window.captureMouse(false);
    m_window.confinePointer(false);
}

bool PointerTracking::handle(const platform::WindowEvent& e, int&)
{
    if (!m_running || (e.kind != EventKind::ButtonDown && e.kind != EventKind::ButtonUp) ||
        e.button == MouseButton::Middle)
        return false;
    ButtonState& b = m_current.buttons[e.button == MouseButton::Left ? kLeft : kRight];
    int32_t now = m_now();
    if (e.kind == EventKind::ButtonDown) {
        m_window.captureMouse(true);
        m_window.confinePointer(true);
        b.held = true;
        if (e.doubleClick) {
            // A game time of 0 is stored as 1, since poll() would take 0 for no double click.
            b.doubleTime = now == 0 ? 1 : now;
            b.drag = 1;
        } else {
            // The press is kept in game coordinates because poll() measures its distance from
            // MouseX() and MouseY().
            std::array<int32_t, 2> at = m_toGame(e.x, e.y);
            b.pressX = at[0];
            b.pressY = at[1];
            b.pressTime = now == 0 ? 1 : now;
            b.pendingTime = b.pressTime;
            b.drag = 0;
        }
        // The second button turns the gesture into a chord. Clearing both held flags also means
        // that two buttons are never held together after this point, so a single release may end
        // the capture.
        if (m_current.buttons[kLeft].held && m_current.buttons[kRight].held) {
            m_window.captureMouse(false);
            m_window.confinePointer(false);
            m_current.buttons[kLeft].held = false;
            m_current.buttons[kRight].held = false;
            m_current.chord = true;
        }
    } else {
        m_window.captureMouse(false);
        m_window.confinePointer(false);
        b.held = false;
        // The release after a double click must not leave a click waiting. State 2 is set only by
        // poll(), which handles the drag start in the same pass, so an end never comes before its
        // start.
        if (b.drag == 1) {
            b.pendingTime = 0;
        } else if (b.drag == 2) {
            b.dragEndTime = now == 0 ? 1 : now;
            b.drag = 0;
        }
    }
    // The input model sees the buttons too.
    return false;
}

std::vector<AreaCall> PointerTracking::poll()
{
    std::vector<AreaCall> calls;
    if (!m_running)
        return calls;
    int32_t now = m_now();
    int32_t x = m_input.MouseX();
    int32_t y = m_input.MouseY();
    m_current.x = x;
    m_current.y = y;
    auto call = [&](uint32_t function, std::vector<int32_t> args) {
        if (function != 0)
            calls.push_back({function, std::move(args)});
    };

    // The mask adds up the keys: Page Up with the erase key gives 5. Without a key handler no
    // press is taken.
    if (m_onKey != 0) {
        int32_t mask = 0;
        if (m_input.TakePress(platform::Vk::kPageUp, now))
            mask |= 1;
        if (m_input.TakePress(platform::Vk::kPageDown, now))
            mask |= 2;
        if (m_input.TakePress(Code::kErase, now))
            mask |= 4;
        if (mask != 0)
            call(m_onKey, {x, y, mask});
    }

    if (m_current.chord) {
        for (int i : {kLeft, kRight}) {
            const ButtonState& was = m_previous.buttons[static_cast<size_t>(i)];
            // The previous snapshot is asked because a release since the last poll may already
            // have cleared the current drag. A chord without a running drag only cancels the
            // gesture.
            if (was.drag == 2)
                call(m_handlers[static_cast<size_t>(i)][kChord], {was.pressX, was.pressY});
        }
        m_current = Snapshot {};
        m_current.x = x;
        m_current.y = y;
        // Both snapshots get the same position, so this poll makes no m_onChange call, and later
        // releases find no gesture to finish.
        m_previous = Snapshot {};
        m_previous.x = x;
        m_previous.y = y;
    } else {
        for (int i : {kLeft, kRight}) {
            ButtonState& b = m_current.buttons[static_cast<size_t>(i)];
            const ButtonState& was = m_previous.buttons[static_cast<size_t>(i)];
            const std::array<uint32_t, kSlots>& h = m_handlers[static_cast<size_t>(i)];
            // A press and release between two polls is not reported here, but its click still
            // follows through pendingTime.
            if (b.held && !was.held)
                call(h[kPressed], {x, y});
            if (b.doubleTime != 0) {
                call(h[kDoubleClick], {x, y});
                b.pressTime = b.pendingTime = b.doubleTime = 0;
            } else if (b.pendingTime != 0) {
                bool moved = std::abs(int64_t(x) - b.pressX) > kClickDistance ||
                    std::abs(int64_t(y) - b.pressY) > kClickDistance;
                // Pressed at 1000 and released at 1100, a button gives its click at the first poll
                // from 1251 on, which leaves time for a double click. Moving more than 8 on either
                // axis settles it sooner; if the button is still held, it becomes a drag. The
                // 64-bit differences cannot overflow.
                if (moved || int64_t(now) - b.pressTime > kClickMs) {
                    if (b.held)
                        b.drag = 2;
                    else
                        call(h[kClick], {b.pressX, b.pressY});
                    b.pendingTime = 0;
                }
            }
            if (b.drag == 2) {
                // The start carries the press position; later polls report the current one, even
                // if the pointer rests.
                if (was.drag == 2)
                    call(h[kDragging], {x, y});
                else
                    call(h[kDragStart], {b.pressX, b.pressY});
            }
            if (b.dragEndTime != 0) {
                call(h[kDragEnd], {x, y});
                b.pressTime = b.dragEndTime = 0;
                b.drag = 0;
            }
        }
    }

    int32_t leftHeld = m_current.buttons[kLeft].held ? 1 : 0;
    int32_t rightHeld = m_current.buttons[kRight].held ? 1 : 0;
    // m_onChange needs a new position, a button change alone is not enough; m_onMove is called at
    // every running poll.
    if (x != m_previous.x || y != m_previous.y)
        call(m_onChange, {x, y, leftHeld, rightHeld});
    call(m_onMove, {x, y, leftHeld, rightHeld});
    // This copy comes last, since the comparisons above need the state of the poll before.
    m_previous = m_current;
    return calls;
}

} // namespace quoril::shell
