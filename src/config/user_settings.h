// User settings resolved from the store, the settings file and built-in defaults, with the held values.
#pragma once

#include "config/game_settings.h"
#include "config/user_keys.h"
#include "config/user_store.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quoril::config {

// A user setting is the store's value when it has one, else the settings-
// file key that gives its default when the file sets it, else the built-in
// default (the rules of user_keys.h). Held values (speeds, volumes, voice
// switches and levels, FastModeFlg_AR) are read from the store once and
// kept; their setters change memory and store at once. Every other value is
// looked up in the store at each read. Both references must outlive this.
class UserSettings {
public:
    UserSettings(GameSettings& game, UserStore& store) : m_game(game), m_store(store) {}

    // The default when the store has no value.
    int defaultInt(UserKey key);
    std::string defaultText(UserKey key);

    // The resolved value; for a held value, the one in memory. Rows whose
    // default is the caller's take it from `callerDefault`. The voice-level
    // series answers for its first level here; use voiceLevel().
    int value(UserKey key);
    int value(UserKey key, int callerDefault);
    std::string text(UserKey key, size_t bufferSize = UserStore::kTextBuffer);
    std::string text(UserKey key, std::string_view callerDefault, size_t bufferSize = UserStore::kTextBuffer);

    // Stores the value (and keeps it when held). `flush` makes it reach the
    // disk before returning.
    void set(UserKey key, int value, bool flush = false);
    void setText(UserKey key, std::string_view value, bool flush = false);

    // The 30 per-character voice levels "VoiceSetupLvl%d" (0 = off);
    // indexes outside 0..29 read as the default and are not stored.
    int voiceLevel(int index);
    void setVoiceLevel(int index, int value);

    // Reads every held value from the store now (start-up; otherwise the
    // first use reads them).
    void load();

    // By store name, for SettingsAccess: the held value when `name` is held.
    std::optional<int> heldValue(std::string_view name);
    // Stores `value` under `name`, keeping it in memory when it is held.
    void setByName(std::string_view name, int value);

    // Calls of the scripts and the dialogs.
    int effectSpeed() { return value(UserKey::EffectSpeed); }
    int mojiSpeed() { return value(UserKey::MojiSpeed); }
    int autoSpeed() { return value(UserKey::AutoSpeed); }
    void setEffectSpeed(int v) { set(UserKey::EffectSpeed, v); }
    void setMojiSpeed(int v) { set(UserKey::MojiSpeed, v); }
    void setAutoSpeed(int v) { set(UserKey::AutoSpeed, v); }
    int musicVolume() { return value(UserKey::MusicVolume); }
    int voiceVolume() { return value(UserKey::VoiceVolume); }
    int soundVolume() { return value(UserKey::SoundVolume); }
    // The caller applies the new volume to the sound channels afterwards.
    void setMusicVolume(int v) { set(UserKey::MusicVolume, v); }
    void setVoiceVolume(int v) { set(UserKey::VoiceVolume, v); }
    void setSoundVolume(int v) { set(UserKey::SoundVolume, v); }
    int talkMale() { return value(UserKey::TalkMale); }
    int talkFemale() { return value(UserKey::TalkFemale); }
    int playMusic() { return value(UserKey::PlayMusic); }
    int playSound() { return value(UserKey::PlaySound); }
    int voiceContinue() { return value(UserKey::VoiceContinue); }
    int voicePanning() { return value(UserKey::VoicePanning); }
    int voiceMusicdown() { return value(UserKey::VoiceMusicdown); }
    int voiceMusicdownVol() { return value(UserKey::VoiceMusicdownVol); }
    int quickloadFailsafe() { return value(UserKey::QuickloadFailsafe); }
    int quicksaveFailsafe() { return value(UserKey::QuicksaveFailsafe); }
    void setQuickloadFailsafe(int v) { set(UserKey::QuickloadFailsafe, v); }
    void setQuicksaveFailsafe(int v) { set(UserKey::QuicksaveFailsafe, v); }
    int fontAnti() { return value(UserKey::FontAnti); }
    int fontShadow() { return value(UserKey::FontShadow); }
    int fuchidori() { return value(UserKey::Fuchidori); }
    int fontBold() { return value(UserKey::FontBold); }
    int fastModeFlag() { return value(UserKey::FastModeFlgAr); }
    void setFastModeFlag(int v) { set(UserKey::FastModeFlgAr, v); }

    // Derived values for the sound channels.
    int effectiveMusicVolume() { return playMusic() ? musicVolume() : 0; }
    int maleVoiceOn() { return voiceVolume() != 0 ? talkMale() : 0; }
    int femaleVoiceOn() { return voiceVolume() != 0 ? talkFemale() : 0; }
    int soundEffectsOn() { return soundVolume() != 0 ? playSound() : 0; }

private:
    static std::string seriesName(const UserKeyInfo& info, int index);
    void ensureLoaded();

    GameSettings& m_game;
    UserStore& m_store;
    bool m_loaded = false;
    std::array<int, kUserKeyCount> m_held {};
    std::array<int, kVoiceLevelCount> m_voiceLevels {};
};

} // namespace quoril::config
