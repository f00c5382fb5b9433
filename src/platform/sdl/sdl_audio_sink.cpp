// The SDL audio device and its callback.
#include "platform/sdl/sdl_audio_sink.h"

#include <SDL.h>

#include <cstring>

namespace quoril::platform {

// Plays an AudioSource through one SDL device that asks for samples on its own thread. open()
// starts the audio subsystem, turns down drivers that make no sound, then opens and starts the
// device; a failure leaves its reason in m_failure and everything closed again. From then on
// callback() hands the device's buffer to the source, which must outlive the open device, as only
// a pointer is kept.
SdlAudioSink::~SdlAudioSink()
{
    close();
}

bool SdlAudioSink::open(AudioSource& source, uint32_t)
{
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_failure = SDL_GetError();
        return false;
    }
    m_subsystem = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
        m_failure = std::string("no sound card (audio driver ") + (driver ? driver : "none") + ")";
        close();
        return false;
    }
    SDL_AudioSpec want {};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = kAudioChannels;
    want.samples = 1024; // about 23 ms per callback
    want.callback = &SdlAudioSink::callback;
    want.userdata = this;
    m_source = &source;
    // No changes allowed: SDL converts to whatever the card takes.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (m_device == 0) {
        m_failure = SDL_GetError();
        close();
        return false;
    }
    // SDL opens a device paused, so no callback runs before this call.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioSink::close()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device); // waits for a running callback
        m_device = 0;
    }
    // Cleared only once the device is gone, since the callback reads it.
    m_source = nullptr;
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
}

void SdlAudioSink::callback(void* self, uint8_t* stream, int length)
{
    auto* sink = static_cast<SdlAudioSink*>(self);
    // A frame holds one sample per channel: in stereo, 4096 bytes / (2 * 2) = 1024 frames.
    size_t frames = static_cast<size_t>(length) / (sizeof(int16_t) * kAudioChannels);
    if (!sink->m_source) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    sink->m_source->renderAudio(reinterpret_cast<int16_t*>(stream), frames);
}

} // namespace quoril::platform
