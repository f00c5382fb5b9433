// The meeting point of the text console and the voice channel: the console
// hands over its voice commands ("v" + loop digit + file name, already
// split); the voice channel hands back the commands it issues as if from
// the back log.
#pragma once

#include <cstdint>
#include <string_view>

namespace quoril::sound {

// Where a voice command comes from; it decides whether the voice sounds.
enum class VoiceOrigin {
    // The text control instruction of the running script: sounds unless the
    // one-shot skip flag is set.
    Script,
    // A command executed from the back log, or issued by the voice call
    // 0x32D0236C: sounds unless skipped, and only when the voices of that
    // gender (the one-shot male flag) are on.
    BackLog,
};

// Implemented by the sound channels; the console calls it.
class VoicePlayer {
public:
    virtual ~VoicePlayer() = default;
    // Plays the voice of a console command ("v%01d%s": `loops`, `name`),
    // then resets the one-shot male flag to 0 and the skip flag to
    // "VOICESKIPDEF".
    virtual void playVoiceCommand(int32_t loops, std::string_view name, VoiceOrigin origin) = 0;
};

// Implemented by the text console; the voice channel calls it for 0x32D0236C.
class VoiceCommandConsole {
public:
    virtual ~VoiceCommandConsole() = default;
    // Records the command in the message history and executes it as from
    // the back log (which comes back through VoicePlayer).
    virtual void issueFromBackLog(std::string_view command) = 0;
};

} // namespace quoril::sound
