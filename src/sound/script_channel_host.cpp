// The channels' view of the engine through the script runtime.
#include "sound/script_channel_host.h"

#include "base/message_format.h"
#include "runtime/script_runtime.h"

namespace quoril::sound {

// Answers the channels from the runtime's live state: each call asks the scheduler, settings,
// files or shell again, so a changed setting counts from the next call. takeKeepSound also alters
// what it reads.
bool ScriptChannelHost::isSkipping()
{
    return m_runtime.scheduler().IsSkipping();
}

bool ScriptChannelHost::skipModeOn()
{
    return m_runtime.scheduler().modes().choiceSkip;
}

ChannelSettings ScriptChannelHost::settings()
{
    base::SettingsAccess& s = m_runtime.settings();
    ChannelSettings c;
    // The struct's own initial volumes are handed over as the defaults.
    c.musicVolume = s.userInt("MusicVolume", c.musicVolume);
    c.voiceVolume = s.userInt("VoiceVolume", c.voiceVolume);
    c.soundVolume = s.userInt("SoundVolume", c.soundVolume);
    c.playMusic = s.userInt("PlayMusic", 1) != 0;
    c.playSound = s.userInt("PlaySound", 1) != 0;
    c.talkMale = s.userInt("TalkMale", 1) != 0;
    c.talkFemale = s.userInt("TalkFemale", 1) != 0;
    c.fastVoicePlay = !m_runtime.releaseMode() && s.userInt("FastVoicePlay", 0) != 0;
    c.voiceSkipDefault = s.gameInt("VOICESKIPDEF", 0);
    return c;
}

bool ScriptChannelHost::fileExists(std::string_view name)
{
    return m_runtime.files().exists(name);
}

// Silent in release mode. With both settings at the defaults given here, a missing file ends up as
// a script warning, not an error.
void ScriptChannelHost::reportMissing(std::string_view text)
{
    if (m_runtime.releaseMode())
        return;
    base::SettingsAccess& s = m_runtime.settings();
    std::string format = base::escapeFormat(text);
    if (s.userInt("ReprotNoVoice", 0) != 0)
        m_runtime.errors().ScriptError(format);
    else if (s.userInt("LogNoVoice", 1) != 0)
        m_runtime.errors().ScriptWarning(format);
}

bool ScriptChannelHost::takeKeepSound()
{
    bool keep = m_runtime.shell().keepSound;
    // Cleared on reading, so one restart call with n != 0 keeps the sound over one reset only.
    m_runtime.shell().keepSound = false;
    return keep;
}

} // namespace quoril::sound
