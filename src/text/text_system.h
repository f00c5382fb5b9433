// The text subsystem of one engine: the fonts, the console with its
// history, self-voicing, and where voice commands go.
#pragma once

#include "text/console.h"
#include "text/font_system.h"
#include "text/self_voicing.h"
#include "text/text_services.h"

#include <functional>
#include <string_view>

namespace quoril::text {

class TextSystem {
public:
    explicit TextSystem(const TextServices& services)
        : m_fonts(services), m_console(m_fonts), m_selfVoicing(services.settings)
    {
        m_console.setMessageListener(
            [this](std::string_view speaker, std::string_view text) { m_selfVoicing.announce(speaker, text); });
    }
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    FontSystem& fonts() { return m_fonts; }
    Console& console() { return m_console; }
    SelfVoicing& selfVoicing() { return m_selfVoicing; }

    // The sound subsystem plays voice commands ("v%01d%s": loops, name);
    // `fromLog` for commands from the history or the voice call. Until it
    // is set, voice commands are recorded and not played.
    using VoicePlayer = std::function<void(int loops, std::string_view name, bool fromLog)>;
    void setVoicePlayer(VoicePlayer player) { m_voicePlayer = std::move(player); }
    void playVoice(int loops, std::string_view name, bool fromLog)
    {
        if (m_voicePlayer)
            m_voicePlayer(loops, name, fromLog);
    }

private:
    FontSystem m_fonts;
    Console m_console;
    SelfVoicing m_selfVoicing;
    VoicePlayer m_voicePlayer;
};

} // namespace quoril::text
