// Speech for players who cannot read the screen: texts are handed to the
// desktop's speech service. The plain class is the absent service (it says
// nothing), as a headless run and a desktop without speech have it.
#pragma once

#include <string_view>

namespace quoril::platform {

class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    // Says the text (UTF-8), cutting off whatever is still being said.
    virtual void say(std::string_view utf8) {}
    // Stops speaking.
    virtual void stop() {}
    // Whether a speech service answers (the absent one never does).
    virtual bool available() { return false; }
};

} // namespace quoril::platform
