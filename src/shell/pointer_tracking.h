// Pointer tracking: raw gestures of the left and right buttons (press,
// click, double click, drag start, dragging, drag end, chord) and pointer
// moves, recorded by a handler in the window's chain and reported to script
// functions by the tracking poll.
#pragma once

#include "shell/handler_chain.h"
#include "shell/input_areas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quoril::platform {
class Window;
}

namespace quoril::shell {

class InputState;

class PointerTracking final : public EventHandler {
public:
    static constexpr int32_t kClickMs = 250;
    static constexpr int32_t kClickDistance = 8;

    // The seven handlers of one button, in the order the calls set them.
    enum Slot { kPressed, kClick, kDoubleClick, kDragStart, kDragging, kDragEnd, kChord, kSlots };
    enum ButtonIndex { kLeft, kRight };

    // `toGame` maps a window client position to game coordinates; `now`
    // gives the game time that presses are stamped with.
    PointerTracking(InputState& input, platform::Window& window, std::function<std::array<int32_t, 2>(int, int)> toGame,
        std::function<int32_t()> now);

    // Stores the three handlers, clears both snapshots and starts with a
    // previous position far from the pointer, so the first poll reports a
    // change. The caller adds this handler to the chain.
    void start(uint32_t onMove, uint32_t onChange, uint32_t onKey);
    // Releases the capture; the caller removes the handler from the chain.
    void stop();
    bool running() const { return m_running; }
    void setButtonHandlers(ButtonIndex button, const std::array<uint32_t, kSlots>& handlers)
    {
        m_handlers[button] = handlers;
    }

    bool handle(const platform::WindowEvent& event, int& result) override;

    // The poll: the handler calls in the order they are to run.
    std::vector<AreaCall> poll();

private:
    struct ButtonState {
        bool held = false;
        int32_t pressX = 0;
        int32_t pressY = 0;
        int32_t pressTime = 0;
        int32_t pendingTime = 0;
        int32_t doubleTime = 0;
        int32_t dragEndTime = 0;
        int32_t drag = 0; // 0 none, 1 after a double click, 2 dragging
    };
    struct Snapshot {
        int32_t x = 0;
        int32_t y = 0;
        std::array<ButtonState, 2> buttons {};
        bool chord = false;
    };

    InputState& m_input;
    platform::Window& m_window;
    std::function<std::array<int32_t, 2>(int, int)> m_toGame;
    std::function<int32_t()> m_now;
    bool m_running = false;
    uint32_t m_onMove = 0;
    uint32_t m_onChange = 0;
    uint32_t m_onKey = 0;
    std::array<std::array<uint32_t, kSlots>, 2> m_handlers {};
    Snapshot m_current;
    Snapshot m_previous;
};

} // namespace quoril::shell
