// The save base folder: the game folder, or, when that cannot be written
// (a game installed read-only), a folder of the user's data named after the
// game's registry sections, said once in the debug log.
#pragma once

#include <string>

namespace quoril::base {
class SettingsAccess;
}
namespace quoril::platform {
class Environment;
class FileSystem;
} // namespace quoril::platform
namespace quoril::runtime {
class ErrorReporter;
}

namespace quoril::persist {

class SaveFolder {
public:
    SaveFolder(platform::FileSystem& files, platform::Environment& environment, base::SettingsAccess& settings,
        runtime::ErrorReporter& errors)
        : m_files(files), m_environment(environment), m_settings(settings), m_errors(errors)
    {}

    // The folder for `gameFolder` (no trailing '/'): itself when files can
    // be created in it, else $XDG_DATA_HOME/quoril/<REG_GLOBAL>/<REG_LOCAL>,
    // created on first use.
    std::string resolve(const std::string& gameFolder);

private:
    platform::FileSystem& m_files;
    platform::Environment& m_environment;
    base::SettingsAccess& m_settings;
    runtime::ErrorReporter& m_errors;
    std::string m_decidedFor;
    std::string m_decided;
};

} // namespace quoril::persist
