// Handing messages to the speech service.
#include "text/self_voicing.h"

#include "base/cp932.h"
#include "text/text_chars.h"

namespace quoril::text {

// Keeps the switch in the user settings and turns messages into UTF-8 speech text. announce reads
// the setting anew for each message, so a change applies from the next one.
void SelfVoicing::setEnabled(bool on)
{
    m_settings.setUserInt("SelfVoicing", on ? 1 : 0);
    if (!on)
        m_speech->stop();
}

void SelfVoicing::announce(std::string_view speaker, std::string_view message)
{
    if (!enabled())
        return;
    const std::string spoken = spokenText(speaker, message);
    // Quotes alone, without a speaker, leave nothing to say.
    if (!spoken.empty())
        m_speech->say(spoken);
}

std::string SelfVoicing::spokenText(std::string_view speaker, std::string_view message)
{
    std::string plain;
    for (size_t i = 0; i < message.size();) {
        // Stepping by whole characters matters: a CP932 trail byte can equal "|" (0x7C).
        const size_t len = charBytes(message, i);
        const std::string_view ch = message.substr(i, len);
        if (ch == "|")
            plain += ' ';
        else if (ch != kOpenQuote && ch != kCloseQuote)
            plain += ch;
        i += len;
    }
    std::string out;
    if (!speaker.empty())
        out = base::cp932ToUtf8(speaker) + ": ";
    out += base::cp932ToUtf8(plain);
    return out;
}

} // namespace quoril::text
