// The input handler of the chain: keys, buttons, the pointer, the wheel
// and focus changes feed the input model; buttons capture the pointer.
#pragma once

#include "shell/handler_chain.h"

namespace quoril::platform {
class Window;
}

namespace quoril::shell {

class InputState;

class InputEvents final : public EventHandler {
public:
    InputEvents(InputState& input, platform::Window& window) : m_input(input), m_window(window) {}
    bool handle(const platform::WindowEvent& event, int& result) override;

private:
    InputState& m_input;
    platform::Window& m_window;
};

} // namespace quoril::shell
