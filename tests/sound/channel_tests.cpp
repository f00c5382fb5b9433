// The script channels over a device on the headless clock: names, levels,
// voice rules, skipping, waits, the reset and the restore after a load.
#include "sound_harness.h"

#include "base/cp932.h"
#include "sound/sound_channels.h"

using namespace quoril;

namespace {

// Drives the sound channels directly, without scripts, over the harness's device. A fake host
// answers what the channels ask about skipping, settings and files, and collects the reports of
// missing files. A test sets the host's fields, calls the channels, lets time pass with run()
// where streams must advance, and then reads status, names, saved state or the rendered samples.
class FakeHost final : public sound::ChannelHost {
public:
    explicit FakeHost(base::GameFiles& files) : m_files(files) {}
    bool isSkipping() override { return skipping; }
    bool skipModeOn() override { return skipMode; }
    sound::ChannelSettings settings() override { return set; }
    bool fileExists(std::string_view name) override { return m_files.exists(name); }
    // Texts arrive in CP932 and are converted so that they compare equal to the UTF-8 literals in
    // the tests.
    void reportMissing(std::string_view text) override { missing.push_back(base::cp932ToUtf8(text)); }
    // Reading the flag clears it, so one request spares one reset and the next reset works in
    // full.
    bool takeKeepSound() override { return std::exchange(keep, false); }

    bool skipping = false;
    bool skipMode = false;
    bool keep = false;
    sound::ChannelSettings set;
    std::vector<std::string> missing;

private:
    base::GameFiles& m_files;
};

class Channels : public quoril::testing::SoundHarness {
protected:
    Channels()
    {
        // Half a second is the length the tests count on: an effect still sounds after 100 ms and
        // is over after another 1500 ms.
        tools::ToneSpec t;
        t.seconds = 0.5;
        for (const char* n : {"bgm.wav", "bgm2.wav", "se.wav", "v1.wav", "v2.wav"})
            writeTone(n, t);
        auto ogg = tools::sineTone(t);
        write("loop.ogg", tools::oggVorbis(ogg, 2, 44100));
    }
    // Must stand before m_ch, which is built with it. The game files come from the base class and
    // so exist already.
    FakeHost m_host {*m_gameFiles};
    sound::SoundChannels m_ch {*m_device, m_host};
};

TEST_F(Channels, NamesCompleteToWavThenOgg)
{
    EXPECT_EQ(m_ch.complete("bgm"), "bgm.wav");
    // The given extension does not steer the search: bgm.ogg is asked for, and bgm.wav is found
    // because .wav is tried first.
    EXPECT_EQ(m_ch.complete("sound\\bgm.ogg"), "bgm.wav") << "folder and extension are dropped";
    EXPECT_EQ(m_ch.complete("loop"), "loop.ogg");
    EXPECT_EQ(m_ch.complete("none"), std::nullopt);
}

TEST_F(Channels, MusicWithTheSameNamesGoesOnAndMissingFilesKeepItPlaying)
{
    m_ch.startMusic("bgm", "loop", 1);
    run(200);
    auto saved = m_ch.savedSound();
    EXPECT_EQ(saved.music, "bgm.wav");
    EXPECT_EQ(saved.music2, "loop.ogg");
    // The count taken here shows later that neither call below opened or closed a stream.
    size_t streams = m_device->streamCount();
    // Names are compared after completion and without regard to case, so "BGM.wav" equals the
    // playing "bgm.wav".
    m_ch.startMusic("BGM.wav", "loop", 0x40000002); // other loop value: still the same music
    m_ch.startMusic("nothing", "", 1);
    run(200);
    EXPECT_EQ(m_device->streamCount(), streams);
    EXPECT_EQ(m_ch.musicStatus(), 1);
    ASSERT_EQ(m_host.missing.size(), 1u);
    EXPECT_EQ(m_host.missing[0], "music : ファイル[nothing]が存在しません");
    m_ch.stopMusic();
    run(200);
    EXPECT_EQ(m_ch.musicStatus(), 0);
    // Stopping also clears the saved name, so a save made now would not bring the music back.
    EXPECT_TRUE(m_ch.savedSound().music.empty());
}

TEST_F(Channels, RememberedMusicComesBack)
{
    m_ch.startMusic("bgm", "", 1);
    // Has to come before the second start, as it is the music playing at this moment that is
    // remembered.
    m_ch.rememberMusic();
    m_ch.startMusic("bgm2", "", 1);
    m_ch.restoreRememberedMusic();
    EXPECT_EQ(m_ch.savedSound().music, "bgm.wav");
    int streams = static_cast<int>(m_device->streamCount());
    m_ch.restoreRememberedMusic(); // equal now: nothing happens
    EXPECT_EQ(static_cast<int>(m_device->streamCount()), streams);
}

TEST_F(Channels, VoiceRulesOfOriginGenderAndSkipping)
{
    // In these rows the male flag silences a voice only from the back log with talkMale off;
    // script text sounds regardless. Skipping silences a voice played once but not a looping one.
    struct Case {
        const char* what;
        sound::VoiceOrigin origin;
        bool male, skipFlag, talkMale, skipping;
        int32_t loops;
        bool sounds;
    } cases[] = {
        {"script text", sound::VoiceOrigin::Script, false, false, true, false, 0, true},
        {"script text, male flag, male voices off", sound::VoiceOrigin::Script, true, false, false, false, 0, true},
        {"back log, male flag, male voices off", sound::VoiceOrigin::BackLog, true, false, false, false, 0, false},
        {"back log, female", sound::VoiceOrigin::BackLog, false, false, false, false, 0, true},
        {"skip flag", sound::VoiceOrigin::Script, false, true, true, false, 0, false},
        {"while skipping", sound::VoiceOrigin::Script, false, false, true, true, 0, false},
        {"while skipping, looping", sound::VoiceOrigin::Script, false, false, true, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the voice of the previous row, which would otherwise still count as sounding where
        // silence is expected.
        m_ch.ResetSound();
        m_host.set.talkMale = c.talkMale;
        m_host.skipping = c.skipping;
        if (c.male)
            m_ch.setMaleVoiceOnce();
        if (c.skipFlag)
            m_ch.setSkipVoiceOnce();
        m_ch.playVoiceCommand(c.loops, "v1", c.origin);
        EXPECT_EQ(m_ch.voiceStatus() != 0, c.sounds);
    }
    m_host.skipping = false;
    // The flags are one-shot: the next command sounds again.
    m_ch.setSkipVoiceOnce();
    // This command uses up the skip flag and stays silent, so the status of 1 below comes from v2.
    m_ch.playVoiceCommand(0, "v1", sound::VoiceOrigin::Script);
    m_ch.playVoiceCommand(0, "v2", sound::VoiceOrigin::Script);
    EXPECT_EQ(m_ch.voiceStatus(), 1);
    // "##nw##" leaves the voice alone.
    m_ch.voiceFromCall("##NW##", 0);
    EXPECT_EQ(m_ch.voiceStatus(), 1);
    // The name is recorded as given although no voice was started for it.
    EXPECT_EQ(m_ch.lastVoiceName(), "##NW##");
}

TEST_F(Channels, WaitingWhileSkippingStopsTheChannel)
{
    m_ch.startSound(1, "se", "", 1);
    m_ch.startVoiceCh(3, "v1", 0);
    EXPECT_TRUE(m_ch.soundWaitGoesOn(1));
    EXPECT_TRUE(m_ch.voiceChWaitGoesOn(3));
    m_host.skipping = true;
    // The question itself stops the channel while skipping, so the status below is read after it.
    EXPECT_FALSE(m_ch.soundWaitGoesOn(1));
    EXPECT_FALSE(m_ch.voiceChWaitGoesOn(3));
    EXPECT_EQ(m_ch.soundStatus(1), 0);
    EXPECT_EQ(m_ch.voiceChFileName(3), "v1") << "the bank keeps the name";
}

TEST_F(Channels, EffectFileNameEmptiesWhenItsStreamEnded)
{
    m_ch.startSound(0, "se", "", 0);
    run(100);
    EXPECT_EQ(m_ch.soundFileName(0), "se.wav");
    EXPECT_EQ(m_ch.soundLoopFlag(0), 0);
    run(1500);
    EXPECT_EQ(m_ch.soundFileName(0), "");
    m_host.set.playSound = false;
    // A loop was asked for, but with effects off neither the status nor the loop flag may show
    // one.
    m_ch.startSound(2, "se", "", 1);
    EXPECT_EQ(m_ch.soundStatus(2), 0) << "effects off";
    EXPECT_EQ(m_ch.soundLoopFlag(2), 0);
}

TEST_F(Channels, LevelsScaleTheMasterVolume)
{
    m_host.set.soundVolume = 500;
    m_ch.setSoundLevel(3, 500); // not playing: kept for the next start
    m_ch.startSound(3, "se", "", 1);
    run(300);
    // 500 x 500 / 1000 = 250 per mille: -1204 hundredths of dB.
    double expected = 0.5 * 32767 / 1.41421356 * sound::gainFromAttenuation(sound::attenuationFromVolume(250));
    // The tone's peak of 0.5 x 32767 is about 16384, its RMS about 11585, and a quarter of that
    // about 2896, with 2 % allowed either way. The window from 150 to 300 ms lies well inside the
    // looping effect.
    EXPECT_NEAR(measure(frameAt(150), frameAt(300), 0).rms, expected, expected * 0.02);
    // What is saved is the channel's own level, not the 250 left after the master volume, which
    // would otherwise be applied twice after a load.
    EXPECT_EQ(m_ch.savedSound().soundLevel[3], 500);
}

TEST_F(Channels, ResetForgetsEverythingUnlessKept)
{
    m_ch.startMusic("bgm", "", 1);
    m_ch.startSoundCh(5, "se", 1);
    m_host.keep = true;
    // This reset takes the keep flag, so the second one, with no flag set, clears everything.
    m_ch.ResetSound();
    EXPECT_EQ(m_ch.musicStatus(), 1);
    m_ch.ResetSound();
    EXPECT_EQ(m_ch.musicStatus(), 0);
    EXPECT_EQ(m_device->streamCount(), 0u);
    EXPECT_EQ(m_ch.soundChFileName(5), "");
}

TEST_F(Channels, RestoreAfterALoadStartsMusicAndEffects)
{
    sound::SavedSound saved;
    saved.music = "bgm.wav";
    saved.musicLoops = 1;
    saved.musicLevel = 400;
    saved.sound[1] = "se.wav";
    saved.soundLevel[1] = 700;
    // A missing effect in the save must not hold up the rest: it is reported and its slot stays
    // silent.
    saved.sound[2] = "missing.wav";
    m_ch.RestoreSound(saved);
    EXPECT_EQ(m_ch.musicStatus(), 1);
    EXPECT_EQ(m_ch.soundStatus(1), 1);
    // The saved state set here gives a loop count for the music only, yet the effect comes back
    // looping.
    EXPECT_EQ(m_ch.soundLoopFlag(1), 1);
    EXPECT_EQ(m_ch.soundStatus(2), 0);
    ASSERT_EQ(m_host.missing.size(), 1u);
    // Slots count from 0 in the code and from 1 in reports, so slot 2 is named "sound3".
    EXPECT_EQ(m_host.missing[0], "sound3 : ファイル[missing.wav]が存在しません");
    auto now = m_ch.savedSound();
    EXPECT_EQ(now.musicLevel, 400);
    EXPECT_EQ(now.soundLevel[1], 700);
}

} // namespace
