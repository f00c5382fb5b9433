// What the composition asks of the engine around it: the game clock, the
// skip modes and the configured client size.
#pragma once

#include <cstdint>

namespace quoril::graphics {

// The defaults are the answers of a clock that stands still in an engine
// of the default client size; the sprite calls hand in the runtime's.
class CompositionHost {
public:
    virtual ~CompositionHost() = default;
    // Game time in milliseconds, fixed for the current cycle.
    virtual int32_t now() { return 0; }
    // Skipping shortens the tracks that end: they reach their end at once.
    virtual bool skipping() { return false; }
    // The settings "CLIENT_WIDTH" and "CLIENT_HEIGHT", which fix the cell size.
    virtual int32_t clientWidth() { return 640; }
    virtual int32_t clientHeight() { return 480; }
};

} // namespace quoril::graphics
