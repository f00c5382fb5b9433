// The SDL audio device without a sound card: with SDL's dummy driver the
// device does not open, so the game gets the silent, logged-once behaviour.
#include "platform/sdl/sdl_audio_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quoril;

namespace {

class NeverCalled final : public platform::AudioSource {
public:
    void renderAudio(int16_t*, size_t) override { ++calls; }
    int calls = 0;
};

TEST(SdlAudioSink, TheDummyDriverCountsAsNoCard)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SdlAudioSink sink;
    NeverCalled source;
    EXPECT_FALSE(sink.open(source, 0));
    EXPECT_NE(sink.failure().find("no sound card"), std::string::npos) << sink.failure();
    EXPECT_TRUE(sink.pullsOnItsOwn());
    sink.close();
    EXPECT_EQ(source.calls, 0);
}

} // namespace
