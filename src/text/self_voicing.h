// Self-voicing: every laid-out message, with its speaker's name, is handed
// to the speech service for players who cannot read the screen. Off by
// default; the switch is the user setting "SelfVoicing".
#pragma once

#include "base/service_slot.h"
#include "base/settings_access.h"
#include "platform/speech_output.h"

#include <string>
#include <string_view>

namespace quoril::text {

class SelfVoicing {
public:
    explicit SelfVoicing(base::SettingsAccess& settings) : m_settings(settings) {}

    // The speech service; none until the shell sets one (nothing is said).
    base::ServiceSlot<platform::SpeechOutput>& speech() { return m_speech; }

    bool enabled() const { return m_settings.userInt("SelfVoicing", 0) != 0; }
    // Switches it and remembers the choice in the user settings.
    void setEnabled(bool on);

    // A message (CP932) starts on screen; `speaker` may be empty.
    void announce(std::string_view speaker, std::string_view message);

    // What is said for a message: "name: text" in UTF-8, without the
    // layout's marks ("|" as a space) and without the quotes around speech.
    static std::string spokenText(std::string_view speaker, std::string_view message);

private:
    base::SettingsAccess& m_settings;
    base::ServiceSlot<platform::SpeechOutput> m_speech;
};

} // namespace quoril::text
