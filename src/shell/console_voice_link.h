// The voice call that goes through the console's back log (0x32D0236C): the
// command is recorded in the message history and played as from the log.
#pragma once

#include "sound/voice_player.h"

namespace quoril::runtime {
class ScriptRuntime;
}
namespace quoril::text {
class TextSystem;
}

namespace quoril::shell {

class ConsoleVoiceLink final : public sound::VoiceCommandConsole {
public:
    ConsoleVoiceLink(runtime::ScriptRuntime& runtime, text::TextSystem& text) : m_runtime(runtime), m_text(text) {}
    void issueFromBackLog(std::string_view command) override;

private:
    runtime::ScriptRuntime& m_runtime;
    text::TextSystem& m_text;
};

} // namespace quoril::shell
