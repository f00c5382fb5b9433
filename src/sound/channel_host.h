// What the script channels ask of the rest of the engine: the skip modes,
// the user's volumes and switches, file lookup, and reports of missing files.
#pragma once

#include <string_view>

namespace quoril::sound {

// The user's sound settings as the channels use them (volumes per mille).
struct ChannelSettings {
    int musicVolume = 650;
    int voiceVolume = 1000;
    int soundVolume = 650;
    bool playMusic = true;
    bool playSound = true;
    bool talkMale = true;
    bool talkFemale = true;
    bool fastVoicePlay = false; // developer option, off in release mode
    int voiceSkipDefault = 0;   // "VOICESKIPDEF"

    int effectiveMusicVolume() const { return playMusic ? musicVolume : 0; }
    bool maleVoicesOn() const { return voiceVolume != 0 && talkMale; }
    bool femaleVoicesOn() const { return voiceVolume != 0 && talkFemale; }
    bool soundEffectsOn() const { return soundVolume != 0 && playSound; }
};

class ChannelHost {
public:
    virtual ~ChannelHost() = default;
    // IsSkipping (): skip, read-skip or auto mode shortens the work now.
    virtual bool isSkipping() = 0;
    // The skip-to-choice mode is on: nothing new starts.
    virtual bool skipModeOn() = 0;
    virtual ChannelSettings settings() = 0;
    // Ffexists.
    virtual bool fileExists(std::string_view name) = 0;
    // A missing sound file (CP932 text, the call's message): a script error
    // when "ReprotNoVoice" is on, a debug-log line when "LogNoVoice" is on.
    virtual void reportMissing(std::string_view text) = 0;
    // Takes the one-shot "keep the sound over the next reset" request of
    // the restart call (0x3704C919 with n != 0).
    virtual bool takeKeepSound() { return false; }
};

} // namespace quoril::sound
