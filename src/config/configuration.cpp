// Wiring of the settings file, the user store and the settings built on them.
#include "config/configuration.h"

namespace quoril::config {

// Loads the game settings and builds the user's store and settings from them on demand. store(),
// user() and run() first call openStore(), which builds the store, the user settings and the run
// settings in that order, since each takes the ones before it. A successful load drops all three,
// so the next access takes the section names from the new file.
Configuration::Configuration(platform::FileSystem& files, platform::Environment& environment,
    platform::Dialogs& dialogs)
    : m_files(files), m_environment(environment), m_dialogs(dialogs)
{
}

Configuration::~Configuration() = default;

bool Configuration::loadGameSettings(base::GameFiles& files, std::string_view name)
{
    auto loaded = GameSettings::load(files, name);
    if (!loaded)
        return false;
    // Anything opened with the defaults' section names is reopened.
    m_run.reset();
    // Dropped after the run settings and before the store, the reverse of openStore().
    m_user.reset();
    m_store.reset();
    m_game = std::move(*loaded);
    return true;
}

void Configuration::openStore()
{
    if (m_store)
        return;
    m_store = std::make_unique<UserStore>(m_files, m_environment.userConfigDirectory(),
        m_game.text(GameKey::RegGlobal), m_game.text(GameKey::RegLocal));
    m_user = std::make_unique<UserSettings>(m_game, *m_store);
    m_run = std::make_unique<RunSettings>(m_game, *m_store, *m_user, m_dialogs);
}

UserStore& Configuration::store()
{
    openStore();
    return *m_store;
}

UserSettings& Configuration::user()
{
    openStore();
    return *m_user;
}

RunSettings& Configuration::run()
{
    openStore();
    return *m_run;
}

int Configuration::userInt(std::string_view name, int fallback)
{
    // Only a name without a held value reaches the store, where `fallback` applies.
    if (auto held = user().heldValue(name))
        return *held;
    return store().readInt(name, fallback);
}

void Configuration::setUserInt(std::string_view name, int value) { user().setByName(name, value); }

} // namespace quoril::config
