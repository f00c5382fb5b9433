// Per-user folders and process facts that the engine may not read directly.
#pragma once

#include <string>

namespace quoril::platform {

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::string userConfigDirectory() = 0; // $XDG_CONFIG_HOME or ~/.config
    virtual std::string userDataDirectory() = 0;   // $XDG_DATA_HOME or ~/.local/share
    virtual std::string documentsDirectory() = 0;  // XDG documents folder
    virtual std::string desktopDirectory() = 0;    // XDG desktop folder, "" when unknown
    virtual std::string runtimeDirectory() = 0;    // $XDG_RUNTIME_DIR or the temp folder
    virtual std::string localeName() = 0;          // e.g. "ja_JP"
    virtual unsigned randomSeed() = 0;             // a seed that differs per run
};

} // namespace quoril::platform
