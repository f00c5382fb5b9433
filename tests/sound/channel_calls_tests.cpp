// The channel calls from scripts: the reports of bad bank numbers and of
// missing files, and a wait that holds the script until the sound ended.
#include "../runtime/calls_fixture.h"

#include "platform/headless/null_audio_sink.h"
#include "quoril-tone/tone_files.h"
#include "sound/channel_calls.h"
#include "sound/script_channel_host.h"
#include "sound/sound_channels.h"

using namespace quoril;

namespace {

// Runs small script bodies through the calls fixture and checks what the registered channel calls
// leave behind: dialog boxes, log text and script globals. The calls work on real sound channels
// over a real device, with a null sink below and the fixture's host clock for time. Reports the
// device itself makes go into a log that drops them, so they cannot add to the boxes a test
// counts. Only the waiting test pumps the device, as the others look at reports made during the
// call.
class SilentLog final : public sound::SoundLog {
public:
    void reportError(std::string_view) override {}
    void debugLog(std::string_view) override {}
};

class ChannelCalls : public quoril::testing::CallsFixture {
protected:
    ChannelCalls()
        : m_files(host().files(), dir().string()),
          m_device(sound::SoundServices {m_files, host().files(), host().clock(), m_sink, m_log}),
          m_host(rt()), m_channels(m_device, m_host)
    {
        // Has to run before a test's first script, which reaches the calls by number through this
        // table.
        sound::registerChannelCalls(rt().syscalls(), rt(), m_channels);
    }

    // The order of these members matters, since they are built in the order declared: the device
    // is given the files, sink and log, and the channels are given the device and the host.
    data::FolderFiles m_files;
    platform::NullAudioSink m_sink;
    SilentLog m_log;
    sound::SoundDevice m_device;
    sound::ScriptChannelHost m_host;
    sound::SoundChannels m_channels;
};

TEST_F(ChannelCalls, BadBankNumbersAreReportedWithTheirCallName)
{
    struct Case {
        const char* name;
        // The channel number is pushed last, just before the call, and the final number is the
        // count of values pushed: "push.i 5", "push.i 20", count 2 means channel 20 with the
        // argument 5. Channel 20 itself must be reported, as must -1, 21 and 99.
        const char* call; // the arguments after ch, then the call
    } cases[] = {
        {"voice_ch", "push.s \"v\"\npush.i 20\nsys.drop 0x8E8167F2 2"},
        {"voice_ch_stop", "push.i 20\nsys.drop 0x5A981E41 1"},
        {"voice_ch_vol", "push.i 5\npush.i 20\nsys.drop 0xCB665AC0 2"},
        {"voice_ch_fade", "push.i 5\npush.i 5\npush.i 20\nsys.drop 0x19FC7CC7 3"},
        {"voice_ch_fadeout", "push.i 5\npush.i -1\nsys.drop 0x8F905B3F 2"},
        {"voice_ch_stat", "push.i 20\nsys.drop 0xAE47892F 1"},
        {"voice_ch_wait", "push.i 20\nsys.drop 0x8EB881EF 1"},
        {"voice_ch_get_fn", "push.i 20\nsys.drop 0x4604B9AF 1"},
        {"voice_ch_get_fn", "push.i 0\npush.i 21\nsys.drop 0x94EAEFFC 2"},
        {"sound_ch", "push.s \"s\"\npush.i 99\nsys.drop 0x8424CF12 2"},
        {"sound_ch_stop", "push.i 20\nsys.drop 0xDFCF9F75 1"},
        {"sound_ch_vol", "push.i 5\npush.i 20\nsys.drop 0xF9D7B692 2"},
        {"sound_ch_pan", "push.i 5\npush.i 20\nsys.drop 0xA65B03AE 2"},
        {"sound_ch_fade", "push.i 5\npush.i 5\npush.i 20\nsys.drop 0x9CABFDF3 3"},
        {"sound_ch_fadeout", "push.i 5\npush.i 20\nsys.drop 0x7B657BAB 2"},
        {"sound_ch_stat", "push.i 20\nsys.drop 0x2B10081B 1"},
        {"sound_ch_wait", "push.i 20\nsys.drop 0x0BEF00DB 1"},
        {"sound_ch_get_fn", "push.i 20\nsys.drop 0xB2F1993B 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Boxes pile up over the loop, so without this the count of one would hold for the first
        // case only.
        m_dialogs.clearShown();
        runBody(c.call);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_TRUE(quoril::testing::anyContains({boxes()[0].text}, std::string(c.name) + " : chは0～20です")) << boxes()[0].text;
    }
    // A refused channel must still give the script a value: the plain sys form keeps the result,
    // which put.s then stores as an empty string.
    runBody("push.i 20\nsys 0x4604B9AF 1\nput.s @fn@GLOBAL");
    EXPECT_EQ(globalText("@fn@GLOBAL"), "");
}

TEST_F(ChannelCalls, MissingFilesAreReportedWhenTheDeveloperOptionsSaySo)
{
    struct Case {
        const char* message;
        const char* call;
    } cases[] = {
        {"music : ファイル[nofile]が存在しません", "push.s \"\"\npush.s \"nofile\"\nsys.drop 0x0DC634C4 2"},
        {"music_replace : ファイル[nofile]が存在しません", "push.s \"nofile\"\nsys.drop 0xABB7FCFB 1"},
        {"voice : ファイル[nofile]が存在しません", "push.s \"nofile\"\nsys.drop 0x90D5298A 1"},
        {"sound : ファイル[nofile]が存在しません", "push.s \"nofile\"\nsys.drop 0xF62E3CA7 1"},
        {"sound4 : ファイル[nofile]が存在しません", "push.s \"x\"\npush.s \"nofile\"\nsys.drop 0x26DC6566 2"},
        {"voice_ch : ファイル[nofile]が存在しません", "push.s \"nofile\"\npush.i 3\nsys.drop 0x8E8167F2 2"},
        {"sound_ch : ファイル[nofile]が存在しません", "push.s \"nofile\"\npush.i 3\nsys.drop 0x8424CF12 2"},
    };
    // One setting governs music and effects as well as voices, since every row here expects its
    // box with it set to 1.
    m_settings.user["ReprotNoVoice"] = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_dialogs.clearShown();
        runBody(c.call);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_TRUE(quoril::testing::anyContains({boxes()[0].text}, c.message)) << boxes()[0].text;
    }
    // Only logged by default.
    m_settings.user["ReprotNoVoice"] = 0;
    // Drops the box of the last row, which would otherwise fail the check for no boxes.
    m_dialogs.clearShown();
    runBody("push.s \"gone\"\nsys.drop 0x90D5298A 1");
    EXPECT_TRUE(boxes().empty());
    EXPECT_NE(logText().find("voice : ファイル[gone]が存在しません"), std::string::npos);
}

TEST_F(ChannelCalls, WaitHoldsTheScriptUntilTheEffectEnded)
{
    tools::ToneSpec t;
    t.seconds = 0.3;
    auto samples = tools::sineTone(t);
    auto wav = tools::pcmWav(samples, 2, 44100);
    writeFile("se.wav", std::string(wav.begin(), wav.end()));
    // The script starts the effect, waits, and only then sets the global, so the global turning 1
    // shows that the wait has let go.
    addObject("test", program("push.s \"se\"\nsys.drop 0xF62E3CA7 1\nsys.drop 0x5785A054 0\npush.i 1\nput.i @done@GLOBAL"));
    start("test");
    int cycles = 0;
    // The limit of 1000 cycles, 10 seconds of game time, turns a wait that never ends into a
    // failed check instead of a hung test.
    while (!global("@done@GLOBAL") && cycles < 1000) {
        cycle(10);
        m_device.pump();
        ++cycles;
    }
    EXPECT_EQ(globalInt("@done@GLOBAL"), 1);
    // The tone lasts 300 ms; the first pass comes at once, the end within a pass.
    EXPECT_GE(cycles * 10, 300);
    // Leaves 200 ms beyond the length of the tone for the device to notice the end and the script
    // to go on.
    EXPECT_LE(cycles * 10, 500);
}

} // namespace
