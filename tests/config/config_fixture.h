// A temporary game folder and user folder with a Configuration over them.
#pragma once

#include "config/configuration.h"
#include "data/folder_files.h"
#include "platform/headless/headless_dialogs.h"
#include "test_support.h"

#include <memory>

namespace quoril::config::test {

class ConfigFixture {
public:
    ConfigFixture() { m_files.createDirectories(gameFolder()); }

    std::string gameFolder() const { return m_dir.path() + "/game"; }
    std::string configRoot() { return m_environment.userConfigDirectory(); }
    std::string storePath() { return configRoot() + "/quoril/QUORIL_SYSTEM/QUORIL_RUNTIME.ini"; }

    void writeSettingsFile(std::string_view text) { writeFile(m_files, gameFolder() + "/quoril.env", text); }
    void writeStore(std::string_view text) { writeFile(m_files, storePath(), text); }

    // A new engine run: a fresh Configuration that loads the settings file.
    Configuration& start()
    {
        m_config = std::make_unique<Configuration>(m_files, m_environment, m_dialogs);
        m_config->loadGameSettings(m_game);
        return *m_config;
    }
    Configuration& config() { return *m_config; }
    // The store as the next run will read it from disk.
    std::unique_ptr<UserStore> storeOnDisk(std::string_view global = "QUORIL_SYSTEM",
        std::string_view local = "QUORIL_RUNTIME")
    {
        return std::make_unique<UserStore>(m_files, configRoot(), global, local);
    }

    TempDir m_dir;
    FlakyFileSystem m_files;
    TestEnvironment m_environment {m_dir.path()};
    platform::HeadlessDialogs m_dialogs {platform::AnswerPolicy::No, false};
    data::FolderFiles m_game {m_files, gameFolder()};
    std::unique_ptr<Configuration> m_config;
};

} // namespace quoril::config::test
