// Read access to settings for subsystems below the configuration store:
// game-wide keys of the settings file and per-user values, each with the
// caller's default. The configuration subsystem implements it.
#pragma once

#include <string>
#include <string_view>

namespace quoril::base {

class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;
    // Settings-file key (case-sensitive), converted like the C library's
    // decimal conversion; `fallback` when the key is absent.
    virtual int gameInt(std::string_view key, int fallback) = 0;
    virtual std::string gameText(std::string_view key, std::string_view fallback) = 0;
    // Per-user value (the registry store); `fallback` when missing.
    virtual int userInt(std::string_view name, int fallback) = 0;
    virtual void setUserInt(std::string_view name, int value) = 0;
};

// Built-in defaults only: used until the settings store is loaded, and by
// tools that run scripts without a game.
class DefaultSettings final : public SettingsAccess {
public:
    int gameInt(std::string_view, int fallback) override { return fallback; }
    std::string gameText(std::string_view, std::string_view fallback) override { return std::string(fallback); }
    int userInt(std::string_view, int fallback) override { return fallback; }
    void setUserInt(std::string_view, int) override {}
};

} // namespace quoril::base
