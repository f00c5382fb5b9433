// XDG folders: variables first, then the documented fallbacks.
#include "platform/posix/posix_environment.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace quoril::platform {

namespace {

// Folder and locale answers are read from the environment anew at each call; nothing is cached. An
// unset variable and an empty one look the same here, so both lead to the fallback. Folders are
// only named, neither created nor checked for existence.
std::string variable(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string home()
{
    std::string h = variable("HOME");
    return h.empty() ? "/tmp" : h;
}

std::string orDefault(const char* name, const std::string& fallback)
{
    // A relative value counts as unset: XDG_CONFIG_HOME=conf still gives $HOME/.config.
    std::string v = variable(name);
    return v.empty() || v[0] != '/' ? fallback : v;
}

} // namespace

std::string PosixEnvironment::userConfigDirectory() { return orDefault("XDG_CONFIG_HOME", home() + "/.config"); }
std::string PosixEnvironment::userDataDirectory() { return orDefault("XDG_DATA_HOME", home() + "/.local/share"); }
std::string PosixEnvironment::documentsDirectory() { return orDefault("XDG_DOCUMENTS_DIR", home() + "/Documents"); }
std::string PosixEnvironment::desktopDirectory() { return orDefault("XDG_DESKTOP_DIR", home() + "/Desktop"); }
std::string PosixEnvironment::runtimeDirectory() { return orDefault("XDG_RUNTIME_DIR", orDefault("TMPDIR", "/tmp")); }

std::string PosixEnvironment::localeName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string v = variable(name);
        // The first non-empty variable wins, cut at the dot: "de_DE.UTF-8" gives "de_DE"; without
        // a dot, npos keeps it whole.
        if (!v.empty())
            return v.substr(0, v.find('.'));
    }
    return "C";
}

unsigned PosixEnvironment::randomSeed()
{
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // The shifted process id lets two processes started on the same clock tick get different
    // seeds.
    return static_cast<unsigned>(now ^ (static_cast<long long>(getpid()) << 16));
}

} // namespace quoril::platform
