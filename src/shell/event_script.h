// The text form of timed window events that --input replays and --record
// writes (format in docs/input.md): one event per line, game time first.
#pragma once

#include "platform/window_event.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quoril::shell {

struct TimedEvent {
    int32_t time = 0;            // game time in milliseconds
    bool isPad = false;          // a game controller state instead of an event
    platform::WindowEvent event;
    platform::PadState pad;
};

struct EventScript {
    std::vector<TimedEvent> events; // in file order, times never decreasing
    std::string error;              // "LINE: what is wrong"; empty when read whole
};

// Reads the whole text. A damaged line stops the reading with an error;
// the events before it are kept. Times must not decrease.
EventScript parseEventScript(std::string_view text);
// One line (without the line end) for an event or a controller state.
std::string formatEvent(const TimedEvent& event);
// Whether the event kind is one a recording keeps (what the player did,
// not the engine's own notices).
bool recordable(platform::EventKind kind);

} // namespace quoril::shell
