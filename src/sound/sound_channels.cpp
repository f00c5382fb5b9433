// The script channels: names, levels, switches and skipping over streams.
#include "sound/sound_channels.h"

#include "base/cp932.h"
#include "base/decimal_text.h"
#include "base/message_format.h"
#include "base/sjis_text.h"

namespace quoril::sound {

namespace {
// Turns script calls on named channels into calls on device streams, each channel remembering the
// id of its stream, with 0 for none. A start stops the old stream, completes the file name, scales
// the pending level by the user's master volume and stores the new id. Levels and pans set before
// a start wait in the channel, or in the bank for some numbered channels, and are used up by a
// later start. Skipping suppresses starts and ends waits, while the names are still recorded.
// savedSound and RestoreSound carry music and effects over a load.
constexpr std::string_view kEffectNames[kEffectChannels] = {"sound", "sound2", "sound3", "sound4"};
} // namespace

// The array is indexed unchecked, so ch must be 0 to 3.
std::string_view effectChannelName(int ch)
{
    return kEffectNames[ch];
}

std::optional<std::string> SoundChannels::complete(std::string_view name)
{
    std::string base(base::baseNamePart(name));
    // The order decides when both files exist: the .wav is taken and the .ogg is not looked for.
    for (const char* ext : {".wav", ".ogg"}) {
        std::string full = base + ext;
        if (m_host.fileExists(full))
            return full;
    }
    return std::nullopt;
}

void SoundChannels::reportMissing(std::string_view call, std::string_view name)
{
    std::string text(call);
    text += " : ";
    text += base::formatMessage(base::engineText("ファイル[%s]が存在しません"), {name});
    m_host.reportMissing(text);
}

// The id comes by reference so that skipping can clear it in the channel itself; later calls on
// that channel then no longer refer to the stopped stream. Only status 1 keeps a wait going,
// whereas the level and pan setters accept a status other than 0.
bool SoundChannels::waitGoesOn(int32_t& id)
{
    if (m_host.isSkipping()) {
        m_device.StopStream(id);
        id = 0;
        return false;
    }
    return m_device.StreamStatus(id) == 1;
}

// ---- music ----

void SoundChannels::startMusic(std::string_view name, std::string_view name2, int32_t loops)
{
    if (name.empty()) {
        // An empty name is the stop request; stopMusic relies on it. The remembered music is left
        // alone, so it can still be restored afterwards.
        m_device.StopStream(m_music.id);
        m_music.id = 0;
        m_music.nextLevel = kFullLevel;
        m_music.name.clear();
        m_music.name2.clear();
        return;
    }
    // Both names are completed before anything is changed, so a missing file leaves the present
    // music playing and its names and levels as they were.
    auto full = complete(name);
    if (!full) {
        reportMissing("music", name);
        return;
    }
    std::string full2;
    if (!name2.empty()) {
        auto second = complete(name2);
        if (!second) {
            reportMissing("music", name2);
            return;
        }
        full2 = *second;
    }
    // The same names playing already: the music goes on (loops are not compared).
    if (m_device.StreamStatus(m_music.id) != 0 && base::equalsNoCase(*full, m_music.name) &&
        base::equalsNoCase(full2, m_music.name2))
        return;
    m_music.name = *full;
    m_music.name2 = full2;
    m_music.loops = loops;
    m_device.StopStream(m_music.id);
    m_music.id = 0;
    // In skip mode no stream starts, but the names, loops and level are kept as if it had, so a
    // save or rememberMusic still records this music.
    if (!m_host.skipModeOn())
        m_music.id = m_device.StartStream(m_music.name, m_music.name2,
            scaled(m_host.settings().effectiveMusicVolume(), m_music.nextLevel), loops);
    m_music.currentLevel = m_music.nextLevel;
    // A level set ahead counts for one start. With a master of 80 and a pending level of 500 the
    // stream starts at 80 * 500 / 1000 = 40, and the next start is at full level again.
    m_music.nextLevel = kFullLevel;
}

void SoundChannels::queueMusic(std::string_view name, std::string_view name2, int32_t loops)
{
    auto full = complete(name);
    if (!full) {
        reportMissing("music_replace", name);
        return;
    }
    std::string full2;
    if (!name2.empty()) {
        auto second = complete(name2);
        if (!second) {
            reportMissing("music_replace", name2);
            return;
        }
        full2 = *second;
    }
    // The queued names replace the current ones at once, although the device is only asked to
    // queue them. From here on, saves and the same-music test in startMusic see the queued music.
    m_music.name = *full;
    m_music.name2 = full2;
    m_music.loops = loops;
    if (!m_host.skipModeOn())
        m_device.QueueStream(m_music.id, m_music.name, m_music.name2, loops);
}

void SoundChannels::setMusicLevel(int32_t level)
{
    if (m_device.StreamStatus(m_music.id) != 0) {
        m_music.currentLevel = level;
        m_device.SetStreamVolume(m_music.id, scaled(m_host.settings().effectiveMusicVolume(), level));
    } else {
        m_music.nextLevel = level;
    }
}

void SoundChannels::fadeMusic(int32_t level, int32_t ms)
{
    // The target is recorded at once, not when the fade ends, so a save made during the fade holds
    // the level the music is heading for.
    m_music.currentLevel = level;
    m_device.FadeStream(m_music.id, scaled(m_host.settings().effectiveMusicVolume(), level), ms);
}

void SoundChannels::fadeOutMusic(int32_t ms)
{
    m_device.FadeOutStream(m_music.id, 0, fadeOutMs(ms));
    // The id is dropped while the stream may still be fading, so later music calls, the status and
    // the wait no longer follow it. The voice and the effect channels keep theirs in a fade-out.
    m_music.id = 0;
    m_music.name.clear();
    m_music.name2.clear();
    m_music.currentLevel = 0;
    m_music.nextLevel = kFullLevel;
}

void SoundChannels::rememberMusic()
{
    m_music.memName = m_music.name;
    m_music.memName2 = m_music.name2;
    m_music.memLoops = m_music.loops;
}

void SoundChannels::restoreRememberedMusic()
{
    // Compares what was recorded, not whether it is playing. If nothing was remembered while some
    // music is current, the names differ and startMusic gets an empty name, which stops the music.
    if (base::equalsNoCase(m_music.memName, m_music.name) && base::equalsNoCase(m_music.memName2, m_music.name2) &&
        m_music.memLoops == m_music.loops)
        return;
    std::string name = m_music.memName;
    std::string name2 = m_music.memName2;
    startMusic(name, name2, m_music.memLoops);
}

// ---- voice ----

void SoundChannels::voiceFromCall(std::string_view name, int32_t loops)
{
    m_voice.lastName = std::string(name);
    playVoice(name, loops, std::nullopt);
}

void SoundChannels::voiceAsBackLog(std::string_view name, int32_t loops)
{
    m_voice.lastName = std::string(name);
    // With a console the command is only handed over here, for example "v0abc" for loops 0 and the
    // name abc. Without one it is played directly with the same origin.
    if (m_console)
        m_console->issueFromBackLog(base::formatMessage("v%01d%s", {int64_t {loops}, name}));
    else
        playVoiceCommand(loops, name, VoiceOrigin::BackLog);
}

void SoundChannels::playVoiceCommand(int32_t loops, std::string_view name, VoiceOrigin origin)
{
    playVoice(name, loops, origin);
    // The male and skip marks hold for one voice command. They are reset after playVoice has used
    // them, and skip returns to the configured default. Voices from voiceFromCall do not clear
    // them.
    m_voice.male = false;
    m_voice.skip = m_host.settings().voiceSkipDefault != 0;
    m_voiceSkipRead = true;
}

// The origin decides which switches apply: none for a direct call, the skip mark for a script
// command, and also the male or female switch and a non-zero volume for the back log. A voice that
// may not sound still replaces the one playing and uses up the pending level and pan.
void SoundChannels::playVoice(std::string_view name, int32_t loops, std::optional<VoiceOrigin> origin)
{
    ChannelSettings set = m_host.settings();
    // The configured default is merged in at the first voice after construction or a reset. A skip
    // mark set by the script before that survives, because the two are combined with or.
    if (!m_voiceSkipRead) {
        m_voice.skip = m_voice.skip || set.voiceSkipDefault != 0;
        m_voiceSkipRead = true;
    }
    bool maySound = true;
    if (origin == VoiceOrigin::Script)
        maySound = !m_voice.skip;
    else if (origin == VoiceOrigin::BackLog)
        maySound = !m_voice.skip && (m_voice.male ? set.maleVoicesOn() : set.femaleVoicesOn()) && set.voiceVolume != 0;
    // This name must be tested before the stop below: it leaves the current voice playing and the
    // pending level and pan untouched.
    if (base::equalsNoCase(name, "##nw##"))
        return;
    m_device.StopStream(m_voice.id);
    m_voice.id = 0;
    auto full = complete(name);
    if (!full) {
        reportMissing("voice", name);
        return;
    }
    // Looping voices start even while skipping; a voice with loops 0 does not.
    if (maySound && (loops != 0 || !m_host.isSkipping())) {
        if (set.fastVoicePlay)
            m_device.setFastVoiceOnce();
        // The one-time settings have to reach the device before StartStream, which is the start
        // they are meant for.
        if (m_voice.pan)
            m_device.setStartPanOnce(*m_voice.pan);
        m_voice.id = m_device.StartStream(*full, "", scaled(set.voiceVolume, m_voice.nextLevel), loops);
    }
    m_voice.lastLevel = m_voice.nextLevel;
    m_voice.nextLevel = kFullLevel;
    m_voice.pan.reset();
}

void SoundChannels::stopVoice()
{
    m_device.StopStream(m_voice.id);
    m_voice.id = 0;
    m_voice.nextLevel = kFullLevel;
}

void SoundChannels::setVoiceLevel(int32_t level)
{
    // A playing voice changes now, and the level is recorded for applyMasterVolumes. Otherwise the
    // level waits for the next start.
    if (m_device.StreamStatus(m_voice.id) != 0) {
        m_voice.lastLevel = level;
        m_device.SetStreamVolume(m_voice.id, scaled(m_host.settings().voiceVolume, level));
    } else {
        m_voice.nextLevel = level;
    }
}

void SoundChannels::setVoicePan(int32_t pan)
{
    if (m_device.StreamStatus(m_voice.id) != 0)
        m_device.SetStreamPan(m_voice.id, pan);
    else
        m_voice.pan = pan;
}

void SoundChannels::fadeVoice(int32_t level, int32_t ms)
{
    m_device.FadeStream(m_voice.id, scaled(m_host.settings().voiceVolume, level), ms);
}

void SoundChannels::fadeOutVoice(int32_t ms)
{
    m_device.FadeOutStream(m_voice.id, 0, fadeOutMs(ms));
    m_voice.lastLevel = 0;
    m_voice.nextLevel = kFullLevel;
}

// ---- effect channels ----

void SoundChannels::startSound(int ch, std::string_view name, std::string_view name2, int32_t loops)
{
    startEffect(ch, name, name2, loops, false);
}

void SoundChannels::startEffect(int ch, std::string_view name, std::string_view name2, int32_t loops, bool restoring)
{
    Effect& e = m_sound[ch];
    m_device.StopStream(e.id);
    e.id = 0;
    e.loopFlag = loops;
    // Names are cleared before the lookup, so after a failed start the channel has neither a
    // stream nor a name from its previous sound.
    e.name.clear();
    e.name2.clear();
    auto full = complete(name);
    // Starts as an empty string, not nullopt, so that a call without a second name passes the
    // check below. If the first file is missing the second is not looked up, and the first is the
    // one reported.
    std::optional<std::string> full2 = std::string();
    if (full && !name2.empty())
        full2 = complete(name2);
    if (!full || !full2) {
        reportMissing(effectChannelName(ch), !full ? name : name2);
        return;
    }
    e.name = *full;
    e.name2 = *full2;
    ChannelSettings set = m_host.settings();
    if (set.soundEffectsOn() && !m_host.skipModeOn()) {
        e.id = m_device.StartStream(e.name, e.name2, scaled(set.soundVolume, e.nextLevel), restoring ? 1 : loops);
        // Here the pan is set on the new stream after its start, unlike the voice, which hands it
        // over beforehand.
        if (e.pan)
            m_device.SetStreamPan(e.id, *e.pan);
    }
    // Level and pan are used up even when effects are off or skip mode kept the stream from
    // starting.
    e.lastLevel = e.nextLevel;
    e.nextLevel = kFullLevel;
    e.pan.reset();
}

void SoundChannels::stopSound(int ch)
{
    m_device.StopStream(m_sound[ch].id);
    m_sound[ch].id = 0;
}

void SoundChannels::setSoundLevel(int ch, int32_t level)
{
    Effect& e = m_sound[ch];
    int volume = scaled(m_host.settings().soundVolume, level);
    if (ch == 0) {
        // The first channel keeps the level for its next start as well.
        e.nextLevel = level;
        m_device.SetStreamVolume(e.id, volume);
    } else if (m_device.StreamStatus(e.id) != 0) {
        e.lastLevel = level;
        m_device.SetStreamVolume(e.id, volume);
    } else {
        e.nextLevel = level;
    }
}

void SoundChannels::setSoundPan(int ch, int32_t pan)
{
    Effect& e = m_sound[ch];
    if (m_device.StreamStatus(e.id) != 0)
        m_device.SetStreamPan(e.id, pan);
    else
        e.pan = pan;
}

void SoundChannels::fadeSound(int ch, int32_t level, int32_t ms)
{
    m_sound[ch].lastLevel = level;
    m_device.FadeStream(m_sound[ch].id, scaled(m_host.settings().soundVolume, level), ms);
}

void SoundChannels::fadeOutSound(int ch, int32_t ms)
{
    m_device.FadeOutStream(m_sound[ch].id, 0, fadeOutMs(ms));
    if (ch > 0)
        m_sound[ch].lastLevel = 0;
}

std::string SoundChannels::soundFileName(int ch)
{
    return m_device.StreamStatus(m_sound[ch].id) > 0 ? m_sound[ch].name : std::string();
}

// ---- numbered banks ----

void SoundChannels::startVoiceCh(int ch, std::string_view name, int32_t loops)
{
    Numbered& n = m_voiceCh[ch];
    m_device.StopStream(n.id);
    n.id = 0;
    // The name is stored as given and before the lookup, so voiceChFileName returns it even when
    // no file was found.
    n.name = std::string(name);
    auto full = complete(name);
    if (!full) {
        reportMissing("voice_ch", name);
        return;
    }
    ChannelSettings set = m_host.settings();
    // This bank follows the female voice switch for every channel. As with the main voice, looping
    // sounds start even while skipping.
    if (set.femaleVoicesOn() && (!m_host.isSkipping() || loops != 0)) {
        if (n.pan)
            m_device.setStartPanOnce(*n.pan);
        n.id = m_device.StartStream(*full, "", scaled(set.voiceVolume, m_voiceBankLevel), loops);
        n.pan.reset();
    }
    // The level belongs to the whole bank: one set through channel 3 is used by the next start on
    // any channel, and that start puts it back to full. A missing file returns earlier and leaves
    // it pending.
    m_voiceBankLevel = kFullLevel;
}

void SoundChannels::stopVoiceCh(int ch)
{
    m_device.StopStream(m_voiceCh[ch].id);
    m_voiceCh[ch].id = 0;
    m_voiceBankLevel = kFullLevel;
}

void SoundChannels::setVoiceChLevel(int ch, int32_t level)
{
    m_voiceBankLevel = level;
    m_device.SetStreamVolume(m_voiceCh[ch].id, scaled(m_host.settings().voiceVolume, level));
}

void SoundChannels::fadeVoiceCh(int ch, int32_t level, int32_t ms)
{
    m_device.FadeStream(m_voiceCh[ch].id, scaled(m_host.settings().voiceVolume, level), ms);
}

void SoundChannels::fadeOutVoiceCh(int ch, int32_t ms)
{
    m_device.FadeOutStream(m_voiceCh[ch].id, 0, fadeOutMs(ms));
    m_voiceBankLevel = kFullLevel;
}

void SoundChannels::setVoiceChPan(int ch, int32_t pan)
{
    Numbered& n = m_voiceCh[ch];
    if (m_device.StreamStatus(n.id) != 0)
        m_device.SetStreamPan(n.id, pan);
    else
        n.pan = pan;
}

void SoundChannels::startSoundCh(int ch, std::string_view name, int32_t loops)
{
    Numbered& n = m_soundCh[ch];
    m_device.StopStream(n.id);
    n.id = 0;
    n.name = std::string(name);
    auto full = complete(name);
    if (!full) {
        reportMissing("sound_ch", name);
        return;
    }
    ChannelSettings set = m_host.settings();
    if (set.soundEffectsOn() && !m_host.skipModeOn()) {
        // Unlike in the voice bank, the pending pan is shared by all channels. It is cleared only
        // when a stream starts, so it outlasts a start suppressed by skip mode or by the effects
        // switch.
        if (m_soundBankPan)
            m_device.setStartPanOnce(*m_soundBankPan);
        n.id = m_device.StartStream(*full, "", scaled(set.soundVolume, m_soundBankLevel), loops);
        m_soundBankPan.reset();
    }
    m_soundBankLevel = kFullLevel;
}

void SoundChannels::stopSoundCh(int ch)
{
    m_device.StopStream(m_soundCh[ch].id);
    m_soundCh[ch].id = 0;
    m_soundBankLevel = kFullLevel;
}

void SoundChannels::setSoundChLevel(int ch, int32_t level)
{
    m_soundBankLevel = level;
    m_device.SetStreamVolume(m_soundCh[ch].id, scaled(m_host.settings().soundVolume, level));
}

void SoundChannels::setSoundChPan(int ch, int32_t pan)
{
    // The pan goes to the stream now and also waits for the bank's next start, whichever channel
    // that is on.
    m_soundBankPan = pan;
    m_device.SetStreamPan(m_soundCh[ch].id, pan);
}

void SoundChannels::fadeSoundCh(int ch, int32_t level, int32_t ms)
{
    m_device.FadeStream(m_soundCh[ch].id, scaled(m_host.settings().soundVolume, level), ms);
}

void SoundChannels::fadeOutSoundCh(int ch, int32_t ms)
{
    m_device.FadeOutStream(m_soundCh[ch].id, 0, fadeOutMs(ms));
    m_soundBankLevel = kFullLevel;
}

// ---- reset, restore, masters ----

void SoundChannels::stopSoundEffects()
{
    for (int ch = 0; ch < kEffectChannels; ++ch)
        stopSound(ch);
    // Only the ids are cleared here; calling stopSoundCh would also put the bank's pending level
    // back to full.
    for (auto& n : m_soundCh) {
        m_device.StopStream(n.id);
        n.id = 0;
    }
}

void SoundChannels::ResetSound()
{
    // takeKeepSound stands first because it clears the host's flag as it reads it. The other way
    // round, a set m_keepSound would skip the call and leave the host's flag to keep the sound
    // over another reset.
    bool keep = m_host.takeKeepSound() || m_keepSound;
    m_keepSound = false;
    if (keep)
        return;
    m_device.StopAllStreams();
    // This also drops the remembered music, so nothing from before the reset can be restored.
    m_music = Music {};
    m_voice = Voice {};
    m_voiceSkipRead = false;
    for (auto& e : m_sound)
        e = Effect {};
    for (auto& n : m_voiceCh)
        n = Numbered {};
    for (auto& n : m_soundCh)
        n = Numbered {};
    m_voiceBankLevel = m_soundBankLevel = kFullLevel;
    m_soundBankPan.reset();
}

void SoundChannels::RestoreSound(const SavedSound& saved)
{
    // The saved level has to be pending before startMusic runs, as the start takes its volume from
    // there.
    m_music.nextLevel = saved.musicLevel;
    startMusic(saved.music, saved.music2, saved.musicLoops);
    for (int ch = 0; ch < kEffectChannels; ++ch) {
        // A channel without a saved name is left as it is, not stopped; a caller that wants it
        // quiet has to reset first.
        if (saved.sound[ch].empty())
            continue;
        m_sound[ch].nextLevel = saved.soundLevel[ch];
        startEffect(ch, saved.sound[ch], saved.sound2[ch], 1, true);
    }
}

SavedSound SoundChannels::savedSound()
{
    SavedSound s;
    s.music = m_music.name;
    s.music2 = m_music.name2;
    s.musicLevel = m_music.currentLevel;
    s.musicLoops = m_music.loops;
    s.lastVoiceLevel = m_voice.lastLevel;
    for (int ch = 0; ch < kEffectChannels; ++ch) {
        // Effects are saved by name only while their stream has a status other than 0. The music
        // name above is saved regardless, so music held back by skip mode starts again after a
        // load.
        if (m_device.StreamStatus(m_sound[ch].id) != 0) {
            s.sound[ch] = m_sound[ch].name;
            s.sound2[ch] = m_sound[ch].name2;
        }
        s.soundLevel[ch] = m_sound[ch].lastLevel;
    }
    return s;
}

void SoundChannels::applyMasterVolumes()
{
    ChannelSettings set = m_host.settings();
    // Each volume is worked out again from the recorded level: at level 500 a master going from 80
    // to 60 moves the stream from 40 to 30. Numbered channels record no level of their own and are
    // not touched.
    m_device.SetStreamVolume(m_music.id, scaled(set.effectiveMusicVolume(), m_music.currentLevel));
    m_device.SetStreamVolume(m_voice.id, scaled(set.voiceVolume, m_voice.lastLevel));
    for (auto& e : m_sound)
        m_device.SetStreamVolume(e.id, scaled(set.soundVolume, e.lastLevel));
}

} // namespace quoril::sound
