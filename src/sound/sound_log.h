// How the sound subsystem reports: error boxes and the debug log, both
// shown or written on the script thread (reports of the stream thread wait
// for the script thread's next sound call or pump).
#pragma once

#include <string_view>

namespace quoril::sound {

class SoundLog {
public:
    virtual ~SoundLog() = default;
    // An error box (CP932 text).
    virtual void reportError(std::string_view text) = 0;
    // One line of the debug log (CP932 text).
    virtual void debugLog(std::string_view text) = 0;
};

class SilentSoundLog final : public SoundLog {
public:
    void reportError(std::string_view) override {}
    void debugLog(std::string_view) override {}
};

} // namespace quoril::sound
