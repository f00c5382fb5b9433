// The settings system calls, on the configuration of one engine.
#include "config/settings_calls.h"

#include "base/cp932.h"
#include "config/configuration.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <algorithm>

namespace quoril::config {

using runtime::CallContext;

namespace {

class SettingsCalls final : public runtime::CallArea {
public:
    explicit SettingsCalls(Configuration& config) : m_config(config) {}

    void readInt(CallContext& c) { c.returnInt(m_config.store().readInt(c.argText(1), c.hasArg(2) ? c.argInt(2) : 0)); }
    void writeInt(CallContext& c)
    {
        store(c, c.argText(1), std::to_string(c.argInt(2)));
        c.returnInt(0);
    }
    void readText(CallContext& c)
    {
        std::string_view fallback = c.hasArg(2) ? c.argText(2) : std::string_view();
        c.returnText(m_config.store().readText(c.argText(1), fallback, UserStore::kScriptTextBuffer));
    }
    void writeText(CallContext& c)
    {
        store(c, c.argText(1), c.argText(2));
        c.returnInt(0);
    }

    // Getters and setters of one held user value each.
    template <int (UserSettings::*Get)()>
    void get(CallContext& c)
    {
        c.returnInt((m_config.user().*Get)());
    }
    template <void (UserSettings::*Set)(int)>
    void set(CallContext& c)
    {
        (m_config.user().*Set)(c.argInt(1));
        c.returnInt(0);
    }

    // The text speed: the page's own while a message set one ("s"), else
    // the user's.
    void textSpeed(CallContext& c)
    {
        const int32_t page = m_config.textSpeed()->pageTextSpeed();
        c.returnInt(page != -1 ? page : m_config.user().mojiSpeed());
    }

    template <void (UserSettings::*Set)(int)>
    void setVolume(CallContext& c)
    {
        (m_config.user().*Set)(c.argInt(1));
        m_config.volumeListener()->volumesChanged();
        c.returnInt(0);
    }

    // The per-character voice level of the voice settings (index limited
    // to 0..29); 0 while female voices are off, as the dialog's switch that
    // turns every voice off clears them. Scripts give it to the voice as its
    // level, so a character switched off is not heard.
    void characterVoiceLevel(CallContext& c)
    {
        int index = std::clamp(c.argInt(1), 0, kVoiceLevelCount - 1);
        UserSettings& u = m_config.user();
        c.returnInt(u.femaleVoiceOn() != 0 ? u.voiceLevel(index) : 0);
    }

private:
    // A value that would make the store file too large for its next load is
    // refused; the script hears of it, the stored value stays.
    void store(CallContext& c, std::string_view name, std::string_view value)
    {
        if (m_config.store().write(name, value) == UserStore::Write::TooLarge)
            c.error(base::engineText("設定[%s]を保存すると保存ファイルが%dバイトを超えるため、保存しませんでした"),
                {name, int64_t(UserStore::kMaxFileBytes)});
    }

    Configuration& m_config;
};

} // namespace

void registerSettingsCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Configuration& config)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<SettingsCalls>(config));
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::Settings);
    using S = SettingsCalls;
    using U = UserSettings;
    binder.bind<&S::readInt>(runtime::sys::setting_read_int, calls);
    binder.bind<&S::writeInt>(runtime::sys::setting_write_int, calls);
    binder.bind<&S::readText>(runtime::sys::setting_read_text, calls);
    binder.bind<&S::writeText>(runtime::sys::setting_write_text, calls);
    binder.bind<&S::get<&U::effectSpeed>>(runtime::sys::effect_speed, calls);
    binder.bind<&S::textSpeed>(runtime::sys::moji_speed, calls);
    binder.bind<&S::get<&U::autoSpeed>>(runtime::sys::auto_speed, calls);
    binder.bind<&S::set<&U::setEffectSpeed>>(runtime::sys::set_effect_speed, calls);
    binder.bind<&S::set<&U::setMojiSpeed>>(runtime::sys::set_moji_speed, calls);
    binder.bind<&S::set<&U::setAutoSpeed>>(runtime::sys::set_auto_speed, calls);
    // The volumes are also applied to what plays (the sound channels listen).
    binder.bind<&S::setVolume<&U::setMusicVolume>>(runtime::sys::set_music_volume, calls);
    binder.bind<&S::setVolume<&U::setVoiceVolume>>(runtime::sys::set_voice_volume, calls);
    binder.bind<&S::setVolume<&U::setSoundVolume>>(runtime::sys::set_sound_volume, calls);
    binder.bind<&S::get<&U::talkMale>>(runtime::sys::talk_male, calls);
    binder.bind<&S::get<&U::talkFemale>>(runtime::sys::talk_female, calls);
    binder.bind<&S::get<&U::voiceContinue>>(runtime::sys::voice_continue, calls);
    binder.bind<&S::get<&U::voicePanning>>(runtime::sys::voice_panning, calls);
    binder.bind<&S::get<&U::voiceMusicdown>>(runtime::sys::voice_musicdown, calls);
    binder.bind<&S::get<&U::voiceMusicdownVol>>(runtime::sys::voice_musicdown_vol, calls);
    binder.bind<&S::get<&U::quickloadFailsafe>>(runtime::sys::quickload_failsafe, calls);
    binder.bind<&S::get<&U::quicksaveFailsafe>>(runtime::sys::quicksave_failsafe, calls);
    binder.bind<&S::set<&U::setQuickloadFailsafe>>(runtime::sys::set_quickload_failsafe, calls);
    binder.bind<&S::set<&U::setQuicksaveFailsafe>>(runtime::sys::set_quicksave_failsafe, calls);
    binder.bind<&S::get<&U::fontAnti>>(runtime::sys::font_anti, calls);
    binder.bind<&S::get<&U::fontShadow>>(runtime::sys::font_shadow, calls);
    binder.bind<&S::get<&U::fuchidori>>(runtime::sys::fuchidori, calls);
    binder.bind<&S::get<&U::fontBold>>(runtime::sys::font_bold, calls);
    // The one call of the voice settings dialog's column that only reads a
    // setting; the dialogs themselves bind the rest.
    binder.forOwner(runtime::SyscallOwner::SettingsDialogs)
        .bind<&S::characterVoiceLevel>(runtime::sys::character_voice_level, calls);
}

} // namespace quoril::config
