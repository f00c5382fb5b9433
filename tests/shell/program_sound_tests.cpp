// Sound in the program's order: the device opens at start-up, effects of the
// global initialisation stop when it ends (its music plays on), and the
// exit sequence stops every stream so the output ends in silence.
#include "program_fixture.h"
#include "quoril-tone/tone_files.h"

#include <cmath>

using namespace quoril;
using namespace quoril::testing;

namespace {

class ProgramSound : public ProgramFixture {
protected:
    void tone(const std::string& name, double hz, double seconds)
    {
        tools::ToneSpec t;
        t.hz = hz;
        t.seconds = seconds;
        auto samples = tools::sineTone(t);
        auto bytes = tools::pcmWav(samples, 2, 44100);
        write("stream/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // Rising zero crossings per second of the left channel over [fromMs, toMs).
    double pitch(double fromMs, double toMs) const
    {
        const auto& s = m_audio.captured();
        size_t a = static_cast<size_t>(fromMs * 44.1), b = std::min(s.size() / 2, static_cast<size_t>(toMs * 44.1));
        int crossings = 0;
        for (size_t i = a + 1; i < b; ++i)
            crossings += s[2 * (i - 1)] < 0 && s[2 * i] >= 0;
        return b > a ? crossings * 44100.0 / static_cast<double>(b - a) : 0;
    }
    int peak(size_t fromFrame, size_t toFrame) const
    {
        const auto& s = m_audio.captured();
        int p = 0;
        for (size_t i = fromFrame * 2; i < std::min(s.size(), toFrame * 2); ++i)
            p = std::max(p, std::abs(int {s[i]}));
        return p;
    }
};

TEST_F(ProgramSound, InitEffectsStopWhenItEndsItsMusicPlaysOnAndTheExitEndsInSilence)
{
    settings();
    tone("bgm.wav", 441, 4);
    tone("se.wav", 2205, 4);
    // $init waits 100 ms, starts music (loops) and a looping effect, and
    // waits 300 ms; $main waits 300 ms more and ends the program.
    object("start", R"(.entry main
.function $init@GLOBAL
    push.i 100
    sys.drop 0xCF35F0E3 1
    push.i 1
    push.s "bgm"
    sys.drop 0x4980F82C 2
    push.i 1
    push.s "se"
    sys.drop 0xF62E3CA7 2
    push.i 300
    sys.drop 0xCF35F0E3 1
    ret
.function $main@GLOBAL
main:
    push.i 300
    sys.drop 0xCF35F0E3 1
    sys.drop 0x8D8FB32E 0
    ret
)");
    m_audio.setCapture(true);
    EXPECT_EQ(run(), 0);
    // The device opened before the initialisation ran, not at its first
    // sound: the frames of the whole run are there.
    size_t frames = m_audio.captured().size() / 2;
    EXPECT_GE(frames, static_cast<size_t>(700 * 44.1));
    // Both tones during the initialisation, then only the music.
    EXPECT_GT(pitch(250, 380), 1500) << "the effect's 2205 Hz over the music";
    EXPECT_NEAR(pitch(500, 680), 441, 30) << "only the music after $init";
    // The exit stopped the music: the last 3 ms are silent, with no jump.
    EXPECT_EQ(peak(frames - 132, frames), 0);
}

TEST_F(ProgramSound, WithoutASoundCardTheGameRunsSilentlyAndSaysSoOnce)
{
    settings();
    tone("bgm.wav", 441, 1);
    object("start", R"(.entry main
.function $init@GLOBAL
    ret
.function $main@GLOBAL
main:
    push.s "bgm"
    sys.drop 0x4980F82C 1
    push.s "bgm"
    sys.drop 0x4980F82C 1
    sys.drop 0x8D8FB32E 0
    ret
)");
    m_audio = platform::NullAudioSink(false);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count(log(), "DirectSoundのイニシャライズに失敗しました"), 1u);
    EXPECT_TRUE(m_dialogs.shown().empty());
}

} // namespace
