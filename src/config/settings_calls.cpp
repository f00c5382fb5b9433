// The settings system calls, on the configuration of one engine.
#include "config/settings_calls.h"

#include "config/configuration.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

namespace quoril::config {

using runtime::CallContext;

namespace {

class SettingsCalls final : public runtime::CallArea {
public:
    explicit SettingsCalls(Configuration& config) : m_config(config) {}

    void readInt(CallContext& c) { c.returnInt(m_config.store().readInt(c.argText(1), c.hasArg(2) ? c.argInt(2) : 0)); }
    void writeInt(CallContext& c)
    {
        m_config.store().writeInt(c.argText(1), c.argInt(2));
        c.returnInt(0);
    }
    void readText(CallContext& c)
    {
        std::string_view fallback = c.hasArg(2) ? c.argText(2) : std::string_view();
        c.returnText(m_config.store().readText(c.argText(1), fallback, UserStore::kScriptTextBuffer));
    }
    void writeText(CallContext& c)
    {
        m_config.store().writeText(c.argText(1), c.argText(2));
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

private:
    Configuration& m_config;
};

} // namespace

void registerSettingsCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Configuration& config)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<SettingsCalls>(config));
    using S = SettingsCalls;
    using U = UserSettings;
    table.bind<&S::readInt>(0x80177286, calls);
    table.bind<&S::writeInt>(0x9A1ACECA, calls);
    table.bind<&S::readText>(0xA2E45C9C, calls);
    table.bind<&S::writeText>(0xEDB64309, calls);
    table.bind<&S::get<&U::effectSpeed>>(0x111BD910, calls);
    table.bind<&S::get<&U::mojiSpeed>>(0xE5C70196, calls);
    table.bind<&S::get<&U::autoSpeed>>(0xEE154520, calls);
    table.bind<&S::set<&U::setEffectSpeed>>(0x0C93FCB4, calls);
    table.bind<&S::set<&U::setMojiSpeed>>(0x6501CC30, calls);
    table.bind<&S::set<&U::setAutoSpeed>>(0x6ED38886, calls);
    // Applying a volume to the playing sound is the sound channels' work;
    // they read the held value.
    table.bind<&S::set<&U::setMusicVolume>>(0x0C7A0E97, calls);
    table.bind<&S::set<&U::setVoiceVolume>>(0x6EAEC2A0, calls);
    table.bind<&S::set<&U::setSoundVolume>>(0x072E738C, calls);
    table.bind<&S::get<&U::talkMale>>(0x02026AC6, calls);
    table.bind<&S::get<&U::talkFemale>>(0x97BD691D, calls);
    table.bind<&S::get<&U::voiceContinue>>(0xE5DCEF92, calls);
    table.bind<&S::get<&U::voicePanning>>(0x13C305DA, calls);
    table.bind<&S::get<&U::voiceMusicdown>>(0xC692BE76, calls);
    table.bind<&S::get<&U::voiceMusicdownVol>>(0xBFA74901, calls);
    table.bind<&S::get<&U::quickloadFailsafe>>(0x68BA0964, calls);
    table.bind<&S::get<&U::quicksaveFailsafe>>(0xDDD25909, calls);
    table.bind<&S::set<&U::setQuickloadFailsafe>>(0x6FCB7185, calls);
    table.bind<&S::set<&U::setQuicksaveFailsafe>>(0xDAA321E8, calls);
    table.bind<&S::get<&U::fontAnti>>(0x3513EE87, calls);
    table.bind<&S::get<&U::fontShadow>>(0x735C88F1, calls);
    table.bind<&S::get<&U::fuchidori>>(0x22C23FA2, calls);
    table.bind<&S::get<&U::fontBold>>(0xF4F00701, calls);
}

} // namespace quoril::config
