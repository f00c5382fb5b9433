// The settings dialogs the host calls open. Headless there is no dialog.
#pragma once

namespace quoril::runtime {

class SettingsDialogs {
public:
    virtual ~SettingsDialogs() = default;

    virtual void openSoundSettings() {}
    virtual void openSpeedSettings() {}
};

} // namespace quoril::runtime
