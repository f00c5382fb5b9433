// The mixer and the stream thread's passes, measured on the written output:
// levels, pan, fades, loops with intro parts, rates, endings and ramps.
#include "sound_harness.h"

#include "base/cp932.h"
#include "sound/volume_scale.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace quoril;
using quoril::testing::SoundHarness;
using quoril::testing::Stretch;

namespace {

// The peak is 0.5 * 32767 = 16383.5, and dividing by the square root of two gives an RMS of about
// 11585. Level checks multiply it by the gain they expect.
constexpr double kFullRms = 0.5 * 32767 / 1.41421356; // a sine at half scale

// The amplitude is left at the ToneSpec default. The level checks rely on that default being half
// scale, or kFullRms would no longer match.
tools::ToneSpec tone(double hz, double seconds, uint32_t rate = 44100, uint16_t channels = 2)
{
    tools::ToneSpec t;
    t.hz = hz;
    t.seconds = seconds;
    t.rate = rate;
    t.channels = channels;
    return t;
}

TEST(VolumeScale, PerMilleToAttenuation)
{
    struct Case {
        // Attenuation is in hundredths of a decibel, 2000 * log10(v / 1000): 500 gives -602 and
        // 100 gives -2000. Zero and negative volumes end at the floor of -10000, and volumes above
        // 1000 count as 1000.
        int32_t v, a;
    } cases[] = {{1000, 0}, {500, -602}, {100, -2000}, {1, -6000}, {0, -10000}, {-5, -10000}, {2000, 0}};
    for (auto c : cases)
        EXPECT_EQ(sound::attenuationFromVolume(c.v), c.a) << c.v;
    // The plain power formula would give 0.00001 here. The floor must be exactly zero, so that a
    // stream at volume 0 adds nothing to the mix.
    EXPECT_EQ(sound::gainFromAttenuation(-10000), 0.0f);
    EXPECT_NEAR(sound::gainFromAttenuation(-602), 0.5, 0.001);
}

using SoundDevice = SoundHarness;

TEST_F(SoundDevice, ToneLevelFollowsTheVolumeScale)
{
    writeTone("t.wav", tone(1000, 3));
    int32_t full = m_device->StartStream("t.wav", "", 1000, 0);
    ASSERT_GT(full, 0);
    run(1000);
    // The window starts 300 ms in and ends before the stream is stopped, so that the start of the
    // sound does not lower the RMS.
    double reference = measure(frameAt(300), frameAt(900), 0).rms;
    EXPECT_NEAR(reference, kFullRms, kFullRms * 0.01);
    m_device->StopStream(full);
    // The stopped stream gets 200 ms to die away before the next start position is taken, or its
    // tail would be measured with the next tone.
    run(200);
    for (int32_t v : {500, 100, 10}) {
        size_t from = frames();
        m_device->StartStream("t.wav", "", v, 0);
        run(1000);
        // For v = 100 the attenuation is -2000, the gain 0.1 and the expected RMS about 1158. The
        // tolerance scales along, so the quiet levels are checked as strictly as the loud ones.
        double expected = kFullRms * sound::gainFromAttenuation(sound::attenuationFromVolume(v));
        EXPECT_NEAR(measure(from + frameAt(300), from + frameAt(900), 1).rms, expected, expected * 0.01) << v;
        m_device->StopAllStreams();
        run(100);
    }
}

TEST_F(SoundDevice, PanMovesEnergyBetweenChannels)
{
    writeTone("t.wav", tone(1000, 3));
    struct Case {
        int32_t pan;
        // A positive pan lowers the left channel and a negative one the right, in the same
        // hundredths of a decibel as the volume: 602 halves the left, 2000 leaves a tenth and
        // 10000 silences it. The other channel keeps its full level.
        double left, right; // gains
    } cases[] = {{0, 1, 1}, {602, 0.5, 1}, {-602, 1, 0.5}, {2000, 0.1, 1}, {10000, 0, 1}, {-10000, 1, 0}};
    for (auto c : cases) {
        size_t from = frames();
        int32_t id = m_device->StartStream("t.wav", "", 1000, 0);
        m_device->SetStreamPan(id, c.pan);
        run(800);
        // The tolerance is a share of the full level, about 116, and not of the expected one,
        // which is zero for a silenced channel.
        EXPECT_NEAR(measure(from + frameAt(300), from + frameAt(700), 0).rms, kFullRms * c.left, kFullRms * 0.01) << c.pan;
        EXPECT_NEAR(measure(from + frameAt(300), from + frameAt(700), 1).rms, kFullRms * c.right, kFullRms * 0.01) << c.pan;
        m_device->StopAllStreams();
        run(100);
    }
}

TEST_F(SoundDevice, FadeReachesItsTargetOnTime)
{
    writeTone("t.wav", tone(1000, 4));
    int32_t id = m_device->StartStream("t.wav", "", 1000, 0);
    run(300);
    size_t start = frames();
    // The target volume is 0 and the duration 1000 ms. The checks on silence start 120 ms after
    // the nominal end, which leaves room for one more 100 ms pass.
    m_device->FadeOutStream(id, 0, 1000);
    run(1500);
    // Half way the volume is near 500 per mille (-6 dB); passes come every 100 ms.
    double half = measure(start + frameAt(480), start + frameAt(520), 0).rms / kFullRms;
    EXPECT_GT(half, 0.35);
    EXPECT_LT(half, 0.65);
    EXPECT_EQ(measure(start + frameAt(1120), start + frameAt(1500), 0).rms, 0);
    // A stream faded to zero is removed by the device itself, without a StopStream call.
    EXPECT_EQ(m_device->StreamStatus(id), 0);
    EXPECT_EQ(m_device->streamCount(), 0u);
    // The fade never jumps.
    EXPECT_LE(measure(start, start + frameAt(1200), 0).maxStep, ownStep(1000));
}

TEST_F(SoundDevice, IntroPlaysOnceAndTheLoopIsSeamless)
{
    // Whole periods, so every file starts and ends at a zero crossing.
    for (bool ogg : {false, true}) {
        SCOPED_TRACE(ogg ? "ogg" : "wav");
        auto intro = tools::sineTone(tone(441, 0.5));
        auto loop = tools::sineTone(tone(882, 0.25));
        std::string a = ogg ? "intro.ogg" : "intro.wav";
        std::string b = ogg ? "loop.ogg" : "loop.wav";
        write(a, ogg ? tools::oggVorbis(intro, 2, 44100, 0.9f) : tools::pcmWav(intro, 2, 44100));
        write(b, ogg ? tools::oggVorbis(loop, 2, 44100, 0.9f) : tools::pcmWav(loop, 2, 44100));
        size_t from = frames();
        // The arguments are the intro, the loop part, the volume and a loop setting of 1. The
        // intro takes 0.5 s, or 22050 frames, so the loop is expected from first + 22050.
        int32_t id = m_device->StartStream(a, b, 1000, 1);
        run(2600);
        auto [first, last] = audibleSpan(from);
        ASSERT_GE(first, from);
        // The intro once: 220 periods, then the loop's frequency from there on.
        EXPECT_NEAR(measure(first, first + 22050, 0).zeroCrossings, 220, 2);
        // The loop file lasts 0.25 s, so this window of 44100 frames spans four times its length
        // and includes seams of the loop with itself. One second at 882 Hz gives the expected
        // count.
        EXPECT_NEAR(measure(first + 22050, first + 22050 + 44100, 0).zeroCrossings, 882, 2);
        // No gap and no click over the seams: no step larger than the loop's own.
        Stretch s = measure(first + 300, last, 0);
        // One or two exact zeros can occur where the sine crosses zero at a seam; a longer run
        // would be a gap.
        EXPECT_LE(s.silentRun, 2u);
        EXPECT_LE(s.maxStep, ownStep(882) * (ogg ? 1.05 : 1.0));
        EXPECT_EQ(m_device->StreamStatus(id), -1) << "looping streams report their first end";
        m_device->StopAllStreams();
        run(100);
    }
}

TEST_F(SoundDevice, SourcesOfOtherRatesAndAdpcmKeepPitchAndLength)
{
    struct Case {
        const char* name;
        uint32_t rate;
        uint16_t channels;
        bool adpcm;
    } cases[] = {{"mono22.wav", 22050, 1, false}, {"adpcm.wav", 44100, 2, true}, {"adpcm22.wav", 22050, 1, true},
        {"mono22.ogg", 22050, 1, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        auto samples = tools::sineTone(tone(1000, 1, c.rate, c.channels));
        std::string n = c.name;
        // The last argument of adpcmWav is 256 per channel: 256 for the mono file and 512 for the
        // stereo one.
        write(n, n.ends_with(".ogg") ? tools::oggVorbis(samples, c.channels, c.rate)
                : c.adpcm            ? tools::adpcmWav(samples, c.channels, c.rate, c.channels * 256)
                                     : tools::pcmWav(samples, c.channels, c.rate));
        size_t from = frames();
        m_device->StartStream(n, "", 1000, 0);
        run(2000);
        m_sink.captured();
        auto [first, last] = audibleSpan(from, 300);
        ASSERT_GE(first, from);
        // One second must fill about 44100 output frames whatever the source rate. Playing a 22050
        // Hz file without conversion would give half that span but still about 1000 crossings, so
        // the crossing count alone would not notice it.
        EXPECT_NEAR(static_cast<double>(last - first), 44100.0, 200.0);
        // The right channel is measured, so a mono source must reach both sides to pass.
        Stretch s = measure(first, last, 1);
        EXPECT_NEAR(s.zeroCrossings, 1000, 3);
        EXPECT_LE(s.silentRun, 2u);
        EXPECT_NEAR(s.rms, kFullRms, kFullRms * 0.05);
        EXPECT_EQ(m_device->streamCount(), 0u) << "a one-shot stream ends after its audio played";
    }
}

TEST_F(SoundDevice, FastVoicePlaysAboutTwiceAsFastAtItsPitch)
{
    auto samples = tools::sineTone(tone(500, 2, 44100, 1));
    write("voice.wav", tools::pcmWav(samples, 1, 44100));
    // The request is made before the start it applies to and is used up by it.
    m_device->setFastVoiceOnce();
    m_device->StartStream("voice.wav", "", 1000, 0);
    run(3000);
    auto [first, last] = audibleSpan(0, 300);
    double seconds = static_cast<double>(last - first) / 44100;
    EXPECT_GT(seconds, 0.9);
    EXPECT_LT(seconds, 1.2);
    Stretch s = measure(first, last, 0);
    // Merely playing the samples faster would halve the length too, but would give about 1000
    // crossings a second instead of 500.
    EXPECT_NEAR(s.zeroCrossings / seconds, 500, 25) << "the pitch stays";
    // The next start is a plain one again.
    size_t from = frames();
    m_device->StartStream("voice.wav", "", 1000, 0);
    run(3000);
    auto [a, b] = audibleSpan(from, 300);
    EXPECT_NEAR(static_cast<double>(b - a) / 44100, 2.0, 0.01);
}

TEST_F(SoundDevice, OneShotEndsSilentAndCountedLoopsPlayTheirCount)
{
    writeTone("short.wav", tone(1000, 0.3));
    int32_t once = m_device->StartStream("short.wav", "", 1000, 0);
    run(150);
    EXPECT_EQ(m_device->StreamStatus(once), 1);
    run(1500);
    auto [first, last] = audibleSpan();
    EXPECT_NEAR(static_cast<double>(last - first), 0.3 * 44100, 250);
    EXPECT_EQ(m_device->StreamStatus(once), 0);

    size_t from = frames();
    // The low bits next to the flag hold the total number of plays, not the extra repeats: 3 plays
    // of 0.3 s at 1000 Hz give 900 crossings, where three repeats after a first play would give
    // 1200.
    m_device->StartStream("short.wav", "", 1000, sound::kCountedLoops | 3);
    run(2500);
    Stretch s = measure(from, frames(), 0);
    EXPECT_NEAR(s.zeroCrossings, 900, 3);
    EXPECT_EQ(m_device->streamCount(), 0u);
}

TEST_F(SoundDevice, StartsAndStopsWithoutClicks)
{
    // A square wave's own steps are full scale; a sine's are small. Stop the
    // sine at its peak: the ramp must keep the step small.
    writeTone("t.wav", tone(250, 3));
    int32_t id = m_device->StartStream("t.wav", "", 1000, 1);
    // At 250 Hz a period lasts 4 ms. 500 ms are 125 whole periods, and the extra 1 ms is the
    // quarter that leads to the peak.
    run(501);
    m_device->StopStream(id);
    run(300);
    Stretch s = measure(0, frames(), 0);
    // For 250 Hz this is 585, while a hard cut at the peak would be a step of about 16383.
    int own = ownStep(250);
    EXPECT_LE(s.maxStep, own);
    m_device->StartStream("t.wav", "", 1000, 1);
    run(300);
    // The second start's return value is not kept; the test relies on ids being handed out one
    // after the other.
    m_device->PauseStream(1 + id);
    run(300);
    m_device->ResumeStream(1 + id);
    run(300);
    EXPECT_LE(measure(0, frames(), 0).maxStep, own);
}

TEST_F(SoundDevice, QueuedReplacementWaitsForTheSecondFile)
{
    writeTone("a.wav", tone(441, 0.5));
    writeTone("b.wav", tone(882, 0.5));
    writeTone("c.wav", tone(1764, 0.5));
    int32_t id = m_device->StartStream("a.wav", "b.wav", 1000, 1);
    // The replacement is queued while a.wav still plays. Without it b.wav would loop; with it
    // b.wav plays once and c.wav follows once, 1.5 s in total.
    m_device->QueueStream(id, "c.wav", "", 0);
    run(3000);
    auto [first, last] = audibleSpan();
    EXPECT_NEAR(measure(first, first + 22050, 0).zeroCrossings, 220, 2);
    EXPECT_NEAR(measure(first + 22050, first + 44100, 0).zeroCrossings, 441, 2);
    EXPECT_NEAR(measure(first + 44100, first + 66150, 0).zeroCrossings, 882, 2);
    EXPECT_NEAR(static_cast<double>(last - first), 1.5 * 44100, 300);
}

TEST_F(SoundDevice, MissingFileIsReportedAndOtherStreamsPlayOn)
{
    writeTone("music.wav", tone(500, 5));
    int32_t music = m_device->StartStream("music.wav", "", 1000, 1);
    int32_t gone = m_device->StartStream("gone.wav", "", 1000, 0);
    run(500);
    EXPECT_EQ(m_device->StreamStatus(gone), 0);
    EXPECT_EQ(m_device->StreamStatus(music), 1);
    // This must be an ASSERT, because the next check reads the first element. The text is CP932
    // and is converted before comparing.
    ASSERT_EQ(m_log.boxes.size(), 1u);
    EXPECT_EQ(base::cp932ToUtf8(m_log.boxes[0]), "ファイル[gone.wav]が発見できませんでした。");
    EXPECT_GT(measure(frameAt(200), frameAt(500), 0).rms, kFullRms * 0.9);
}

TEST(SoundDeviceFailure, WithoutACardTheGameRunsSilently)
{
    platform::PosixFileSystem fs;
    platform::HeadlessClock clock;
    // With false the sink refuses to open, which stands for a machine without a card.
    platform::NullAudioSink sink(false);
    quoril::testing::RecordingSoundLog log;
    data::FolderFiles files(fs, std::filesystem::temp_directory_path().string());
    sound::SoundDevice device({files, fs, clock, sink, log});
    EXPECT_EQ(device.OpenSoundDevice(), 1);
    // The failure is remembered: the second call returns -1, and the log still holds a single line
    // at the end.
    EXPECT_EQ(device.OpenSoundDevice(), -1);
    EXPECT_EQ(device.StartStream("a.wav", "", 1000, 0), 0);
    EXPECT_EQ(device.StreamStatus(0), 0);
    device.StopAllStreams();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(base::cp932ToUtf8(log.lines[0]), "DirectSoundのイニシャライズに失敗しました");
    EXPECT_TRUE(log.boxes.empty());
}

} // namespace

namespace {

// A device that pulls on a thread of its own, as a card does: as many
// frames as the real clock says are due, however late its thread wakes, so
// what it played keeps step with the clock the stream thread's deadlines use.
class RealTimeSink final : public platform::AudioSink {
public:
    explicit RealTimeSink(platform::Clock& clock) : m_clock(clock) {}
    ~RealTimeSink() override { close(); }
    bool open(platform::AudioSource& source, uint32_t nowMs) override
    {
        // The flag is set before the thread starts, or the loop could see false and end at once.
        m_run = true;
        // The thread keeps a reference to the source, so the source must live until close() has
        // joined the thread.
        m_thread = std::thread([this, &source, nowMs] {
            std::vector<int16_t> block;
            uint64_t pulled = 0;
            while (m_run) {
                // Frames due are counted from the opening time at 44.1 per millisecond, not added
                // up per wake, so rounding does not pile up: 5 ms give 220 and 10 ms give 441.
                uint64_t due = static_cast<uint64_t>(m_clock.realMs() - nowMs) * 441 / 10;
                if (due > pulled) {
                    block.resize((due - pulled) * 2);
                    // The lock is not held during rendering, so loud() does not have to wait for
                    // the mixer.
                    source.renderAudio(block.data(), due - pulled);
                    pulled = due;
                    std::lock_guard lock(m_lock);
                    for (size_t i = 0; i < block.size(); i += 2)
                        m_loud += std::abs(block[i]) > 8000;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return true;
    }
    void close() override
    {
        m_run = false;
        // close() may run before the destructor calls it again, or without a successful open;
        // joining is allowed only while the thread is joinable.
        if (m_thread.joinable())
            m_thread.join();
    }
    bool pullsOnItsOwn() const override { return true; }
    // Frames pulled so far whose left sample is loud.
    size_t loud()
    {
        std::lock_guard lock(m_lock);
        return m_loud;
    }

private:
    platform::Clock& m_clock;
    std::atomic<bool> m_run {false};
    std::thread m_thread;
    std::mutex m_lock;
    size_t m_loud = 0;
};

// Waits for a condition, polling; the bound only keeps a broken thread from
// hanging the suite (it is far above any load the machine may have).
template <typename F>
bool eventually(F done)
{
    // 12000 polls of 10 ms allow about two minutes. The condition is evaluated again after it
    // held, so it must stay true and have no side effects.
    for (int i = 0; i < 12000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(SoundThread, StreamsPlayAndStopOnTheirOwnThread)
{
    auto dir = std::filesystem::temp_directory_path() / ("quoril-sound-thread-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto samples = tools::sineTone(tone(1000, 0.5));
    {
        // The block closes the file before the device is created, so the whole tone is on disk
        // when it is read.
        std::ofstream out(dir / "t.wav", std::ios::binary);
        auto wav = tools::pcmWav(samples, 2, 44100);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    platform::PosixFileSystem fs;
    platform::HeadlessClock clock(platform::HeadlessClock::Mode::Real);
    RealTimeSink sink(clock);
    quoril::testing::RecordingSoundLog log;
    data::FolderFiles files(fs, dir.string());
    {
        // The inner scope destroys the device before its folder is removed and before the log is
        // read for the last time.
        sound::SoundDevice device({files, fs, clock, sink, log});
        // A sine at half scale is loud in about two thirds of its frames.
        const size_t loudPerTone = static_cast<size_t>(0.5 * 44100 * 0.67);
        int32_t once = device.StartStream("t.wav", "", 1000, 0);
        ASSERT_GT(once, 0);
        EXPECT_TRUE(eventually([&] { return device.StreamStatus(once) == 0; }));
        size_t afterOnce = sink.loud();
        EXPECT_GT(afterOnce, loudPerTone * 9 / 10) << "the one-shot tone played (nearly) whole";
        EXPECT_LT(afterOnce, loudPerTone * 11 / 10) << "and once";

        int32_t looping = device.StartStream("t.wav", "", 1000, 1);
        // Three more tones' worth of loud frames cannot come from a single play.
        EXPECT_TRUE(eventually([&] { return sink.loud() > afterOnce + 3 * loudPerTone; })) << "it loops";
        EXPECT_NE(device.StreamStatus(looping), 0);
        device.StopAllStreams();
        EXPECT_EQ(device.streamCount(), 0u);
    }
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(log.boxes.empty());
}

} // namespace
