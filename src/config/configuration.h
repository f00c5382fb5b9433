// The configuration subsystem: game settings, the user's store and settings, start and exit steps.
#pragma once

#include "base/game_files.h"
#include "base/service_slot.h"
#include "base/settings_access.h"
#include "config/game_settings.h"
#include "config/run_settings.h"
#include "config/scramble_key.h"
#include "config/text_speed_source.h"
#include "config/user_settings.h"
#include "config/user_store.h"
#include "config/volume_listener.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/file_system.h"

#include <memory>

namespace quoril::config {

// Owns the settings of one engine. Load the settings file first: the user
// store's section names (REG_GLOBAL, REG_LOCAL) come from it, and the store
// is opened at its first use; a later load reopens it, so references from
// store(), user() and run() taken before a load are no longer valid. The
// platform references must outlive this.
class Configuration final : public base::SettingsAccess {
public:
    Configuration(platform::FileSystem& files, platform::Environment& environment, platform::Dialogs& dialogs);
    ~Configuration() override;
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Reads the settings file ("quoril.env") through the game's data files.
    // False when it does not exist (start-up then refuses to run); the
    // built-in defaults stay in force.
    bool loadGameSettings(base::GameFiles& files, std::string_view name = GameSettings::kFileName);

    GameSettings& game() { return m_game; }
    // The store of this game's section; the script calls that read and
    // write it by name use readInt/writeInt/readText/writeText.
    UserStore& store();
    UserSettings& user();
    RunSettings& run();
    // Told after a script call set a volume.
    base::ServiceSlot<VolumeListener>& volumeListener() { return m_volumeListener; }
    // The speed a message set for its page, which the text-speed call
    // answers before the user's setting.
    base::ServiceSlot<TextSpeedSource>& textSpeed() { return m_textSpeed; }

    // The game's scramble key (SCRAMBLE_KEY), read through the data files.
    ScrambleKey scrambleKey(base::GameFiles& files) { return loadScrambleKey(m_game, files); }

    // SettingsAccess for the subsystems below: settings-file keys, and user
    // values by name (a held value from memory, any other from the store).
    int gameInt(std::string_view key, int fallback) override { return m_game.integer(key, fallback); }
    std::string gameText(std::string_view key, std::string_view fallback) override
    {
        return m_game.text(key, fallback);
    }
    int userInt(std::string_view name, int fallback) override;
    void setUserInt(std::string_view name, int value) override;

private:
    void openStore();

    base::ServiceSlot<VolumeListener> m_volumeListener;
    base::ServiceSlot<TextSpeedSource> m_textSpeed;

    platform::FileSystem& m_files;
    platform::Environment& m_environment;
    platform::Dialogs& m_dialogs;
    GameSettings m_game;
    std::unique_ptr<UserStore> m_store;
    std::unique_ptr<UserSettings> m_user;
    std::unique_ptr<RunSettings> m_run;
};

} // namespace quoril::config
