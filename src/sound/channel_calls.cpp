// The script calls of music, voice, the effect channels and the numbered
// banks: arguments, waits and the bank-number reports.
#include "sound/channel_calls.h"

#include "base/cp932.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"
#include "sound/sound_channels.h"

namespace quoril::sound {

using runtime::CallContext;

namespace {

constexpr int32_t kWaitStepMs = 10;

// Each handler serves one script call: it reads its arguments, passes them to SoundChannels and
// ends with a return value or a wait. After a wait the same handler runs again from its top, so
// waiting handlers must be fit to be repeated.
class ChannelCalls final : public runtime::CallArea {
public:
    ChannelCalls(runtime::ScriptRuntime& runtime, SoundChannels& channels) : m_runtime(runtime), m_ch(channels) {}

    // ---- music ----
    void musicPair(CallContext& c)
    {
        m_ch.startMusic(c.argText(1), c.argText(2), 1);
        c.returnInt(0);
    }
    void musicSingle(CallContext& c)
    {
        // The empty second name says there is no second file. Music called without argument 2
        // passes a loop value of 1, where voice, effects and banks pass 0.
        m_ch.startMusic(c.argText(1), "", loops(c, 2, 1));
        c.returnInt(0);
    }
    void musicReplaceSingle(CallContext& c)
    {
        // The same arguments as musicSingle, but handed to queueMusic() instead of startMusic().
        m_ch.queueMusic(c.argText(1), "", loops(c, 2, 1));
        c.returnInt(0);
    }
    void musicReplacePair(CallContext& c)
    {
        m_ch.queueMusic(c.argText(1), c.argText(2), 1);
        c.returnInt(0);
    }
    void musicStop(CallContext& c) { done(c, [&] { m_ch.stopMusic(); }); }
    void musicPause(CallContext& c) { done(c, [&] { m_ch.pauseMusic(); }); }
    void musicResume(CallContext& c) { done(c, [&] { m_ch.resumeMusic(); }); }
    void musicLevel(CallContext& c) { done(c, [&] { m_ch.setMusicLevel(c.argInt(1)); }); }
    void musicFade(CallContext& c) { done(c, [&] { m_ch.fadeMusic(c.argInt(1), c.argInt(2)); }); }
    void musicFadeOut(CallContext& c) { done(c, [&] { m_ch.fadeOutMusic(c.argInt(1)); }); }
    // Fade out over ms, then wait until the fade has run its time.
    void musicFadeOutWait(CallContext& c)
    {
        // The frame's waitUntil tells the two passes apart. At game time 5000 with 800 ms, the
        // first pass starts the fade and waits until 5800; a later pass finds the value set and
        // only checks the time, so the fade is not started twice.
        runtime::ScriptFrame& f = c.thread().current();
        runtime::Scheduler& s = m_runtime.scheduler();
        if (f.waitUntil != 0) {
            if (!s.deadlineReached(f.waitUntil)) {
                // Woken too early, it waits for the same deadline again, so the total time does
                // not grow.
                c.waitUntil(f.waitUntil);
                return;
            }
            f.clearWait();
            c.returnInt(0);
            return;
        }
        // While skipping, the fade gets 0 ms and the call returns in the same pass. A script that
        // passes 0 itself takes the same path.
        int32_t ms = s.IsSkipping() ? 0 : c.argInt(1);
        m_ch.fadeOutMusic(ms);
        if (ms != 0) {
            // The end of the wait depends on the clock alone; the state of the music is not asked.
            c.waitUntil(deadline(s.cycleGameTime() + ms));
            return;
        }
        c.returnInt(0);
    }
    void musicStatus(CallContext& c) { c.returnInt(m_ch.musicStatus()); }
    // The channel is asked anew on each run of the call, so a stop or a natural end is noticed at
    // the next 10 ms step.
    void musicWait(CallContext& c) { wait(c, m_ch.musicWaitGoesOn()); }
    void musicClearEnd(CallContext& c) { done(c, [&] { m_ch.clearMusicEnd(); }); }
    void musicFrequency(CallContext& c) { done(c, [&] { m_ch.setMusicFrequency(c.argInt(1)); }); }
    void musicRemember(CallContext& c) { done(c, [&] { m_ch.rememberMusic(); }); }
    void musicRestore(CallContext& c) { done(c, [&] { m_ch.restoreRememberedMusic(); }); }

    // ---- voice ----
    void voice(CallContext& c) { done(c, [&] { m_ch.voiceFromCall(c.argText(1), loops(c, 2, 0)); }); }
    void voiceBackLog(CallContext& c) { done(c, [&] { m_ch.voiceAsBackLog(c.argText(1), loops(c, 2, 0)); }); }
    void voiceStop(CallContext& c) { done(c, [&] { m_ch.stopVoice(); }); }
    void voiceLevel(CallContext& c) { done(c, [&] { m_ch.setVoiceLevel(c.argInt(1)); }); }
    void voicePan(CallContext& c) { done(c, [&] { m_ch.setVoicePan(c.argInt(1)); }); }
    void voiceFade(CallContext& c) { done(c, [&] { m_ch.fadeVoice(c.argInt(1), c.argInt(2)); }); }
    void voiceFadeOut(CallContext& c) { done(c, [&] { m_ch.fadeOutVoice(c.argInt(1)); }); }
    void voiceStatus(CallContext& c) { c.returnInt(m_ch.voiceStatus()); }
    void voiceWait(CallContext& c) { wait(c, m_ch.voiceWaitGoesOn()); }
    void voiceLastName(CallContext& c) { c.returnText(m_ch.lastVoiceName()); }
    void voiceMale(CallContext& c) { done(c, [&] { m_ch.setMaleVoiceOnce(); }); }
    void voiceSkip(CallContext& c) { done(c, [&] { m_ch.setSkipVoiceOnce(); }); }

    // ---- effect channels: one handler per call, the channel as a parameter ----
    template <int Ch>
    void soundPair(CallContext& c)
    {
        // The channel comes from the template, so the script's arguments start with the first file
        // name at 1. In the bank calls below, argument 1 is the channel and the rest move up by
        // one.
        done(c, [&] { m_ch.startSound(Ch, c.argText(1), c.argText(2), 1); });
    }
    template <int Ch>
    void soundSingle(CallContext& c)
    {
        done(c, [&] { m_ch.startSound(Ch, c.argText(1), "", loops(c, 2, 0)); });
    }
    template <int Ch>
    void soundStop(CallContext& c)
    {
        done(c, [&] { m_ch.stopSound(Ch); });
    }
    template <int Ch>
    void soundLevel(CallContext& c)
    {
        done(c, [&] { m_ch.setSoundLevel(Ch, c.argInt(1)); });
    }
    template <int Ch>
    void soundPan(CallContext& c)
    {
        done(c, [&] { m_ch.setSoundPan(Ch, c.argInt(1)); });
    }
    template <int Ch>
    void soundFade(CallContext& c)
    {
        done(c, [&] { m_ch.fadeSound(Ch, c.argInt(1), c.argInt(2)); });
    }
    template <int Ch>
    void soundFadeOut(CallContext& c)
    {
        done(c, [&] { m_ch.fadeOutSound(Ch, c.argInt(1)); });
    }
    template <int Ch>
    void soundStatus(CallContext& c)
    {
        c.returnInt(m_ch.soundStatus(Ch));
    }
    template <int Ch>
    void soundWait(CallContext& c)
    {
        // Ch is not checked at run time: it can only be a number that bindEffect was instantiated
        // with.
        wait(c, m_ch.soundWaitGoesOn(Ch));
    }
    template <int Ch>
    void soundFileName(CallContext& c)
    {
        c.returnText(m_ch.soundFileName(Ch));
    }
    template <int Ch>
    void soundLoopFlag(CallContext& c)
    {
        c.returnInt(m_ch.soundLoopFlag(Ch));
    }

    // ---- numbered banks ----
    void voiceCh(CallContext& c)
    {
        // The file name and loop value are read only for a valid channel. A bad one is reported
        // and starts nothing, yet the script still gets 0, the same answer as on success.
        if (int ch = bankChannel(c, "voice_ch"); ch >= 0)
            m_ch.startVoiceCh(ch, c.argText(2), loops(c, 3, 0));
        c.returnInt(0);
    }
    void voiceChStop(CallContext& c) { bankDone(c, "voice_ch_stop", [&](int ch) { m_ch.stopVoiceCh(ch); }); }
    void voiceChVol(CallContext& c) { bankDone(c, "voice_ch_vol", [&](int ch) { m_ch.setVoiceChLevel(ch, c.argInt(2)); }); }
    void voiceChFade(CallContext& c)
    {
        bankDone(c, "voice_ch_fade", [&](int ch) { m_ch.fadeVoiceCh(ch, c.argInt(2), c.argInt(3)); });
    }
    void voiceChFadeOut(CallContext& c)
    {
        bankDone(c, "voice_ch_fadeout", [&](int ch) { m_ch.fadeOutVoiceCh(ch, c.argInt(2)); });
    }
    void voiceChStat(CallContext& c)
    {
        // The script cannot tell a bad channel from a status of 0 by the value; only the report
        // differs.
        int ch = bankChannel(c, "voice_ch_stat");
        c.returnInt(ch >= 0 ? m_ch.voiceChStatus(ch) : 0);
    }
    void voiceChWait(CallContext& c)
    {
        int ch = bankChannel(c, "voice_ch_wait");
        // A bad channel counts as "not playing", so the wait ends on its first run: the script
        // goes on and the report is made once rather than every 10 ms.
        wait(c, ch >= 0 && m_ch.voiceChWaitGoesOn(ch));
    }
    void voiceChFileName(CallContext& c)
    {
        int ch = bankChannel(c, "voice_ch_get_fn");
        c.returnText(ch >= 0 ? m_ch.voiceChFileName(ch) : std::string());
    }
    // Its reports carry the file-name call's name.
    void voiceChPan(CallContext& c) { bankDone(c, "voice_ch_get_fn", [&](int ch) { m_ch.setVoiceChPan(ch, c.argInt(2)); }); }

    void soundCh(CallContext& c)
    {
        // The sound bank has its own calls on SoundChannels, but its channel numbers pass the same
        // check against kBankChannels as the voice bank.
        if (int ch = bankChannel(c, "sound_ch"); ch >= 0)
            m_ch.startSoundCh(ch, c.argText(2), loops(c, 3, 0));
        c.returnInt(0);
    }
    void soundChStop(CallContext& c) { bankDone(c, "sound_ch_stop", [&](int ch) { m_ch.stopSoundCh(ch); }); }
    void soundChVol(CallContext& c) { bankDone(c, "sound_ch_vol", [&](int ch) { m_ch.setSoundChLevel(ch, c.argInt(2)); }); }
    void soundChPan(CallContext& c) { bankDone(c, "sound_ch_pan", [&](int ch) { m_ch.setSoundChPan(ch, c.argInt(2)); }); }
    void soundChFade(CallContext& c)
    {
        bankDone(c, "sound_ch_fade", [&](int ch) { m_ch.fadeSoundCh(ch, c.argInt(2), c.argInt(3)); });
    }
    void soundChFadeOut(CallContext& c)
    {
        bankDone(c, "sound_ch_fadeout", [&](int ch) { m_ch.fadeOutSoundCh(ch, c.argInt(2)); });
    }
    void soundChStat(CallContext& c)
    {
        int ch = bankChannel(c, "sound_ch_stat");
        c.returnInt(ch >= 0 ? m_ch.soundChStatus(ch) : 0);
    }
    void soundChWait(CallContext& c)
    {
        int ch = bankChannel(c, "sound_ch_wait");
        // The test of ch comes first, so soundChWaitGoesOn() is never called with -1.
        wait(c, ch >= 0 && m_ch.soundChWaitGoesOn(ch));
    }
    void soundChFileName(CallContext& c)
    {
        int ch = bankChannel(c, "sound_ch_get_fn");
        c.returnText(ch >= 0 ? m_ch.soundChFileName(ch) : std::string());
    }

    // ---- others ----
    void fileExists(CallContext& c) { c.returnInt(m_ch.complete(c.argText(1)) ? 1 : 0); }

private:
    // An argument that is present wins even when it is 0: music with an explicit 0 passes 0, while
    // music without the argument passes 1.
    static int32_t loops(CallContext& c, int k, int32_t fallback) { return c.hasArg(k) ? c.argInt(k) : fallback; }
    template <typename F>
    static void done(CallContext& c, F f)
    {
        // The action runs to its end before done() returns, so the callers' lambdas can capture
        // the context by reference. Whatever the action yields is dropped, and the script gets 0.
        f();
        c.returnInt(0);
    }
    // 0 and -1 mean "no wait" and "forever" to the frame.
    static int32_t deadline(int32_t t) { return t == 0 || t == -1 ? 1 : t; }

    // While the channel plays the call runs again in 10 ms.
    void wait(CallContext& c, bool goesOn)
    {
        if (goesOn) {
            // The new deadline counts from the time of the current cycle, so each run moves it on
            // by one step. A cycle time of -10 would make the sum 0, which deadline() turns into 1
            // so that the frame still waits.
            c.waitUntil(deadline(m_runtime.scheduler().cycleGameTime() + kWaitStepMs));
            return;
        }
        // The wait must be cleared before the call ends. musicFadeOutWait takes any nonzero
        // waitUntil for its own second pass, so a value left in the frame could make it skip its
        // fade.
        c.thread().current().clearWait();
        c.returnInt(0);
    }

    // The bank channel of argument 1, or -1 after the report.
    int bankChannel(CallContext& c, std::string_view call)
    {
        int32_t ch = c.argInt(1);
        // Valid numbers run from 0 to kBankChannels - 1. Callers must test for a negative result
        // before they use it as a channel.
        if (ch >= 0 && ch < kBankChannels)
            return ch;
        // The call's name goes in front, as in "voice_ch : ", since this check serves the calls of
        // both banks. It becomes part of the format text, so a name must not hold a percent sign.
        std::string format(call);
        format += " : ";
        format += base::engineText("chは0～%dです");
        c.error(format, {int64_t {kBankChannels}});
        return -1;
    }
    template <typename F>
    void bankDone(CallContext& c, std::string_view call, F f)
    {
        // The action is left out for a bad channel, and with it the reading of the arguments after
        // the first. The script gets 0 either way.
        if (int ch = bankChannel(c, call); ch >= 0)
            f(ch);
        c.returnInt(0);
    }

    // Both are borrowed. The runtime also owns this object once registerChannelCalls has handed it
    // over, and the channels must live as long as the calls can run.
    runtime::ScriptRuntime& m_runtime;
    SoundChannels& m_ch;
};

using runtime::SyscallId;
namespace sys = runtime::sys;

// kEffects fills these members by position and all have the same type, so a changed order here or
// there would still compile and bind calls to the wrong handlers.
struct EffectIds {
    SyscallId pair, single, stop, level, pan, fade, fadeOut, status, wait, fileName, loopFlag;
};

// The row is the channel number, counted from 0, while the script names count from 1: row 0 holds
// the plain "sound" calls and row 1 those of sound2. In each row the two-file call comes before
// the single one.
constexpr EffectIds kEffects[kEffectChannels] = {
    {sys::sound_intro_loop, sys::sound, sys::sound_stop, sys::sound_vol, sys::sound_pan, sys::sound_fade,
        sys::sound_fadeout, sys::sound_stat, sys::sound_wait, sys::sound_get_fn, sys::sound_loop_flag},
    {sys::sound2_intro_loop, sys::sound2, sys::sound2_stop, sys::sound2_vol, sys::sound2_pan, sys::sound2_fade,
        sys::sound2_fadeout, sys::sound2_stat, sys::sound2_wait, sys::sound2_get_fn, sys::sound2_loop_flag},
    {sys::sound3_intro_loop, sys::sound3, sys::sound3_stop, sys::sound3_vol, sys::sound3_pan, sys::sound3_fade,
        sys::sound3_fadeout, sys::sound3_stat, sys::sound3_wait, sys::sound3_get_fn, sys::sound3_loop_flag},
    {sys::sound4_intro_loop, sys::sound4, sys::sound4_stop, sys::sound4_vol, sys::sound4_pan, sys::sound4_fade,
        sys::sound4_fadeout, sys::sound4_stat, sys::sound4_wait, sys::sound4_get_fn, sys::sound4_loop_flag},
};

// bind() takes the handler as a template argument, so the channel must be known at compile time.
// That is why registration names each channel instead of looping over kEffects.
template <int Ch>
void bindEffect(runtime::SyscallBinder& b, ChannelCalls* calls)
{
    using C = ChannelCalls;
    const EffectIds& ids = kEffects[Ch];
    b.bind<&C::soundPair<Ch>>(ids.pair, calls);
    b.bind<&C::soundSingle<Ch>>(ids.single, calls);
    b.bind<&C::soundStop<Ch>>(ids.stop, calls);
    b.bind<&C::soundLevel<Ch>>(ids.level, calls);
    b.bind<&C::soundPan<Ch>>(ids.pan, calls);
    b.bind<&C::soundFade<Ch>>(ids.fade, calls);
    b.bind<&C::soundFadeOut<Ch>>(ids.fadeOut, calls);
    b.bind<&C::soundStatus<Ch>>(ids.status, calls);
    b.bind<&C::soundWait<Ch>>(ids.wait, calls);
    b.bind<&C::soundFileName<Ch>>(ids.fileName, calls);
    b.bind<&C::soundLoopFlag<Ch>>(ids.loopFlag, calls);
}

} // namespace

void registerChannelCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, SoundChannels& channels)
{
    // One object serves all the calls. The runtime takes ownership, and the bindings below share
    // the plain pointer it gives back.
    auto* calls = runtime.adoptCallArea(std::make_unique<ChannelCalls>(runtime, channels));
    runtime::SyscallBinder b(table, runtime::SyscallOwner::Channels);
    using C = ChannelCalls;
    b.bind<&C::musicPair>(sys::music_intro_loop, calls);
    b.bind<&C::musicSingle>(sys::music, calls);
    b.bind<&C::musicReplaceSingle>(sys::music_replace, calls);
    b.bind<&C::musicReplacePair>(sys::music_replace_intro_loop, calls);
    b.bind<&C::musicStop>(sys::music_stop, calls);
    b.bind<&C::musicPause>(sys::music_pause, calls);
    b.bind<&C::musicResume>(sys::music_resume, calls);
    b.bind<&C::musicLevel>(sys::music_vol, calls);
    b.bind<&C::musicFade>(sys::music_fade, calls);
    b.bind<&C::musicFadeOut>(sys::music_fadeout, calls);
    b.bind<&C::musicFadeOutWait>(sys::music_fadeout_wait, calls);
    b.bind<&C::musicStatus>(sys::music_stat, calls);
    b.bind<&C::musicWait>(sys::music_wait, calls);
    b.bind<&C::musicClearEnd>(sys::music_clear_end, calls);
    b.bind<&C::musicFrequency>(sys::music_frequency, calls);
    b.bind<&C::musicRemember>(sys::music_remember, calls);
    b.bind<&C::musicRestore>(sys::music_restore, calls);

    b.bind<&C::voice>(sys::voice, calls);
    b.bind<&C::voiceBackLog>(sys::voice_logged, calls);
    b.bind<&C::voiceStop>(sys::voice_stop, calls);
    b.bind<&C::voiceLevel>(sys::voice_vol, calls);
    b.bind<&C::voicePan>(sys::voice_pan, calls);
    b.bind<&C::voiceFade>(sys::voice_fade, calls);
    b.bind<&C::voiceFadeOut>(sys::voice_fadeout, calls);
    b.bind<&C::voiceStatus>(sys::voice_stat, calls);
    b.bind<&C::voiceWait>(sys::voice_wait, calls);
    b.bind<&C::voiceLastName>(sys::voice_last_name, calls);
    b.bind<&C::voiceMale>(sys::voice_male_next, calls);
    b.bind<&C::voiceSkip>(sys::voice_skip_next, calls);

    // These lines must cover each row of kEffects: a further effect channel needs a row in the
    // table and a line here, or its calls stay unbound.
    bindEffect<0>(b, calls);
    bindEffect<1>(b, calls);
    bindEffect<2>(b, calls);
    bindEffect<3>(b, calls);

    b.bind<&C::voiceCh>(sys::voice_ch, calls);
    b.bind<&C::voiceChStop>(sys::voice_ch_stop, calls);
    b.bind<&C::voiceChVol>(sys::voice_ch_vol, calls);
    b.bind<&C::voiceChFade>(sys::voice_ch_fade, calls);
    b.bind<&C::voiceChFadeOut>(sys::voice_ch_fadeout, calls);
    b.bind<&C::voiceChStat>(sys::voice_ch_stat, calls);
    b.bind<&C::voiceChWait>(sys::voice_ch_wait, calls);
    b.bind<&C::voiceChFileName>(sys::voice_ch_get_fn, calls);
    b.bind<&C::voiceChPan>(sys::voice_ch_pan, calls);
    b.bind<&C::soundCh>(sys::sound_ch, calls);
    b.bind<&C::soundChStop>(sys::sound_ch_stop, calls);
    b.bind<&C::soundChVol>(sys::sound_ch_vol, calls);
    b.bind<&C::soundChPan>(sys::sound_ch_pan, calls);
    b.bind<&C::soundChFade>(sys::sound_ch_fade, calls);
    b.bind<&C::soundChFadeOut>(sys::sound_ch_fadeout, calls);
    b.bind<&C::soundChStat>(sys::sound_ch_stat, calls);
    b.bind<&C::soundChWait>(sys::sound_ch_wait, calls);
    b.bind<&C::soundChFileName>(sys::sound_ch_get_fn, calls);

    // Two script calls share one handler, which answers 1 when SoundChannels can complete the name
    // in argument 1 and 0 when it cannot.
    b.bind<&C::fileExists>(sys::sound_file_exists, calls);
    b.bind<&C::fileExists>(sys::sound_file_exists_alt, calls);
}

} // namespace quoril::sound
