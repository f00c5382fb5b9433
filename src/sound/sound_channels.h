// The channels scripts see: music (intro, loop, queued replacement and a
// remembered state), the voice, four sound-effect channels and two banks of
// 20 numbered channels, mapped onto the device's streams.
#pragma once

#include "sound/channel_host.h"
#include "sound/sound_device.h"
#include "sound/voice_player.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoril::sound {

inline constexpr int kEffectChannels = 4;
inline constexpr int kBankChannels = 20;
inline constexpr int32_t kFullLevel = 1000;

// What a save keeps of the sound (names as completed, levels per mille).
struct SavedSound {
    std::string music;
    std::string music2;
    int32_t musicLevel = kFullLevel;
    int32_t musicLoops = 0;
    int32_t lastVoiceLevel = kFullLevel; // stored, not used when loading
    std::array<std::string, kEffectChannels> sound;  // empty when not playing
    std::array<std::string, kEffectChannels> sound2;
    std::array<int32_t, kEffectChannels> soundLevel {kFullLevel, kFullLevel, kFullLevel, kFullLevel};
};

// All calls run on the script thread. Levels are per mille of the user's
// master volume; a stream plays at master x level / 1000.
class SoundChannels final : public VoicePlayer {
public:
    SoundChannels(SoundDevice& device, ChannelHost& host) : m_device(device), m_host(host) {}

    // The console that records the back-log voice command of 0x32D0236C;
    // without one the voice plays directly.
    void setConsole(VoiceCommandConsole* console) { m_console = console; }

    // File-name completion: the base name with ".wav", else with ".ogg";
    // nullopt when neither exists.
    std::optional<std::string> complete(std::string_view name);

    // Music.
    void startMusic(std::string_view name, std::string_view name2, int32_t loops);
    void queueMusic(std::string_view name, std::string_view name2, int32_t loops);
    void stopMusic() { startMusic("", "", 0); }
    void pauseMusic() { m_device.PauseStream(m_music.id); }
    void resumeMusic() { m_device.ResumeStream(m_music.id); }
    void setMusicLevel(int32_t level);
    void fadeMusic(int32_t level, int32_t ms);
    void fadeOutMusic(int32_t ms);
    int32_t musicStatus() { return m_device.StreamStatus(m_music.id); }
    void clearMusicEnd() { m_device.ClearStreamEnd(m_music.id); }
    void setMusicFrequency(int32_t hz) { m_device.SetStreamFrequency(m_music.id, hz); }
    void rememberMusic();
    void restoreRememberedMusic();

    // Voice.
    void voiceFromCall(std::string_view name, int32_t loops);
    // 0x32D0236C: the command goes through the console's back log.
    void voiceAsBackLog(std::string_view name, int32_t loops);
    void stopVoice();
    void setVoiceLevel(int32_t level);
    void setVoicePan(int32_t pan);
    void fadeVoice(int32_t level, int32_t ms);
    void fadeOutVoice(int32_t ms);
    int32_t voiceStatus() { return m_device.StreamStatus(m_voice.id); }
    const std::string& lastVoiceName() const { return m_voice.lastName; }
    void setMaleVoiceOnce() { m_voice.male = true; }
    void setSkipVoiceOnce() { m_voice.skip = true; }
    // VoicePlayer: the console's voice commands.
    void playVoiceCommand(int32_t loops, std::string_view name, VoiceOrigin origin) override;

    // Effect channels 0..3 ("sound" ... "sound4").
    void startSound(int ch, std::string_view name, std::string_view name2, int32_t loops);
    void stopSound(int ch);
    void setSoundLevel(int ch, int32_t level);
    void setSoundPan(int ch, int32_t pan);
    void fadeSound(int ch, int32_t level, int32_t ms);
    void fadeOutSound(int ch, int32_t ms);
    int32_t soundStatus(int ch) { return m_device.StreamStatus(m_sound[ch].id); }
    std::string soundFileName(int ch);
    int32_t soundLoopFlag(int ch) { return m_sound[ch].id != 0 ? m_sound[ch].loopFlag : 0; }

    // The numbered banks; ch must be 0..19 (the calls check it).
    void startVoiceCh(int ch, std::string_view name, int32_t loops);
    void stopVoiceCh(int ch);
    void setVoiceChLevel(int ch, int32_t level);
    void fadeVoiceCh(int ch, int32_t level, int32_t ms);
    void fadeOutVoiceCh(int ch, int32_t ms);
    void setVoiceChPan(int ch, int32_t pan);
    int32_t voiceChStatus(int ch) { return m_device.StreamStatus(m_voiceCh[ch].id); }
    const std::string& voiceChFileName(int ch) const { return m_voiceCh[ch].name; }
    void startSoundCh(int ch, std::string_view name, int32_t loops);
    void stopSoundCh(int ch);
    void setSoundChLevel(int ch, int32_t level);
    void setSoundChPan(int ch, int32_t pan);
    void fadeSoundCh(int ch, int32_t level, int32_t ms);
    void fadeOutSoundCh(int ch, int32_t ms);
    int32_t soundChStatus(int ch) { return m_device.StreamStatus(m_soundCh[ch].id); }
    const std::string& soundChFileName(int ch) const { return m_soundCh[ch].name; }

    // The waits: true while the channel still plays. While skipping the
    // channel is stopped and forgotten and the wait ends.
    bool musicWaitGoesOn() { return waitGoesOn(m_music.id); }
    bool voiceWaitGoesOn() { return waitGoesOn(m_voice.id); }
    bool soundWaitGoesOn(int ch) { return waitGoesOn(m_sound[ch].id); }
    bool voiceChWaitGoesOn(int ch) { return waitGoesOn(m_voiceCh[ch].id); }
    bool soundChWaitGoesOn(int ch) { return waitGoesOn(m_soundCh[ch].id); }

    // Stops the four effect channels and the sound_ch bank (start-up does
    // this after the global initialisation).
    void stopSoundEffects();

    // The next sound reset keeps the sound (0x3704C919 with n != 0).
    void keepSoundOnce() { m_keepSound = true; }
    bool keepSoundSet() const { return m_keepSound; }
    // The sound reset: every stream stops, every id, name and pan is
    // forgotten and every level is full, unless the keep flag was set (then
    // only the flag is cleared).
    void ResetSound();
    // After a load: music and the effect channels start again from a save.
    void RestoreSound(const SavedSound& saved);
    SavedSound savedSound();
    // A master volume changed: playing music, voice and effects follow.
    void applyMasterVolumes();

private:
    struct Music {
        int32_t id = 0;
        std::string name, name2;
        int32_t loops = 0;
        int32_t nextLevel = kFullLevel;
        int32_t currentLevel = kFullLevel;
        std::string memName, memName2;
        int32_t memLoops = 0;
    };
    struct Voice {
        int32_t id = 0;
        int32_t nextLevel = kFullLevel;
        int32_t lastLevel = kFullLevel;
        std::optional<int32_t> pan;
        std::string lastName;
        bool male = false;
        bool skip = false;
    };
    struct Effect {
        int32_t id = 0;
        std::string name, name2;
        int32_t loopFlag = 0;
        int32_t nextLevel = kFullLevel;
        int32_t lastLevel = kFullLevel;
        std::optional<int32_t> pan;
    };
    struct Numbered {
        int32_t id = 0;
        std::string name;
        std::optional<int32_t> pan; // the voice bank's pans are per channel
    };

    void playVoice(std::string_view name, int32_t loops, std::optional<VoiceOrigin> origin);
    void startEffect(int ch, std::string_view name, std::string_view name2, int32_t loops, bool restoring);
    bool waitGoesOn(int32_t& id);
    void reportMissing(std::string_view call, std::string_view name);
    // master x level / 1000
    static int32_t scaled(int master, int32_t level) { return static_cast<int32_t>(static_cast<int64_t>(master) * level / 1000); }
    int32_t fadeOutMs(int32_t ms) { return m_host.isSkipping() ? 0 : ms; }

    SoundDevice& m_device;
    ChannelHost& m_host;
    VoiceCommandConsole* m_console = nullptr;
    Music m_music;
    Voice m_voice;
    std::array<Effect, kEffectChannels> m_sound;
    std::array<Numbered, kBankChannels> m_voiceCh;
    std::array<Numbered, kBankChannels> m_soundCh;
    int32_t m_voiceBankLevel = kFullLevel;
    int32_t m_soundBankLevel = kFullLevel;
    std::optional<int32_t> m_soundBankPan;
    bool m_keepSound = false;
    bool m_voiceSkipRead = false;
};

// The script names of the effect channels, for their messages.
std::string_view effectChannelName(int ch);

} // namespace quoril::sound
