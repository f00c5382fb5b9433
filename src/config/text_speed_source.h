// Asked for the text speed of the page on screen, which a message sets for
// itself with its speed command. The console answers; the engine connects it.
#pragma once

#include <cstdint>

namespace quoril::config {

class TextSpeedSource {
public:
    virtual ~TextSpeedSource() = default;
    // The page's own speed, or -1 when it follows the user's "MojiSpeed".
    virtual int32_t pageTextSpeed() { return -1; }
};

} // namespace quoril::config
