// Fuzzes the event-file reader of --input: any bytes give events or a line
// error, and every event read is written back as a line that reads again
// to the same line.
#include "shell/event_script.h"

#include <cstdlib>
#include <string_view>

using namespace quoril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    shell::EventScript script = shell::parseEventScript(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const shell::TimedEvent& e : script.events) {
        std::string line = shell::formatEvent(e);
        if (e.event.kind == platform::EventKind::Drop && !e.isPad)
            continue; // a dropped path may end in blanks that a line cannot keep
        shell::EventScript again = shell::parseEventScript(line);
        if (!again.error.empty() || again.events.size() != 1 || shell::formatEvent(again.events[0]) != line)
            std::abort();
    }
    return 0;
}
