// One engine: the game-data lookup, the configuration, the graphics, the
// sound, the text and the script runtime on a given platform, wired
// together, with the data part of start-up (sources, settings file, archive
// cache, base folder).
#pragma once

#include "config/configuration.h"
#include "data/archive_cache.h"
#include "data/data_lookup.h"
#include "graphics/graphics.h"
#include "mahjong/table.h"
#include "persist/save_folder.h"
#include "persist/save_games.h"
#include "persist/system_data.h"
#include "platform/audio_sink.h"
#include "platform/headless/null_audio_sink.h"
#include "platform/platform.h"
#include "runtime/error_reporter.h"
#include "runtime/script_runtime.h"
#include "sound/runtime_sound_log.h"
#include "sound/script_channel_host.h"
#include "sound/sound_channels.h"
#include "sound/sound_device.h"
#include "text/text_system.h"

#include <memory>

namespace quoril::shell {

class Engine {
public:
    // The platform must outlive the engine. The game folder is the
    // platform file system's current directory. Sound goes to `audio` (it
    // must outlive the engine); without one, to a headless device that
    // nobody hears.
    explicit Engine(platform::Platform& platform, platform::AudioSink* audio = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    struct DataSetup {
        bool releaseMode = false;
        bool settingsFound = false;
        // The archive cache's folder (the first line of "fastread.inf" or
        // "fastread.txt"): shipped games only, empty otherwise.
        std::string cacheFolder;
        bool scrambleKeyFailed = false; // SCRAMBLE_KEY names a file that is missing or not 1024 bytes
        std::string scrambleKeyProblem; // then: "file: offset N: what", for the log
    };
    // The data part of start-up: the update and fastdata groups (which fix
    // release mode), the settings file, the archive cache and base folder,
    // then the remaining groups. `discardCache` rebuilds every cached
    // archive copy. The settings file's scramble key goes to the loader.
    DataSetup prepareGameData(bool discardCache = false);
    // The same in the two halves that start-up runs with its own steps in
    // between: first the update and fastdata groups and the settings file,
    // then the archive cache, base folder, remaining groups and scramble key.
    DataSetup prepareSettings();
    void prepareSources(DataSetup& setup, bool discardCache);

    platform::Platform& platform() { return m_platform; }
    // The reports of every subsystem; built first, so every report from the
    // first one on reaches the boxes, the log and the Cancel hook.
    runtime::ErrorReporter& errors() { return m_errors; }
    data::DataLookup& lookup() { return m_lookup; }
    data::ArchiveCache& archiveCache() { return m_cache; }
    config::Configuration& config() { return m_config; }
    runtime::ScriptRuntime& runtime() { return *m_runtime; }
    mahjong::MahjongTable& mahjong() { return m_mahjong; }
    graphics::Graphics& graphics() { return m_graphics; }
    sound::SoundDevice& sound() { return *m_sound; }
    sound::SoundChannels& channels() { return *m_channels; }
    text::TextSystem& text() { return *m_text; }
    persist::SystemData& systemData() { return *m_systemData; }
    persist::SaveGames& saves() { return *m_saves; }
    // The sound state a save keeps, and its restoring after a load.
    persist::SavedChannels savedSound();
    void restoreSound(const persist::SavedChannels& saved);

private:
    platform::Platform& m_platform;
    runtime::ErrorReporter m_errors;
    data::DataLookup m_lookup;
    data::ArchiveCache m_cache;
    config::Configuration m_config;
    graphics::Graphics m_graphics;
    // Before the runtime: its call areas refer to it.
    mahjong::MahjongTable m_mahjong;
    std::unique_ptr<runtime::ScriptRuntime> m_runtime;
    platform::NullAudioSink m_unheardAudio;
    std::unique_ptr<sound::RuntimeSoundLog> m_soundLog;
    std::unique_ptr<sound::SoundDevice> m_sound;
    std::unique_ptr<sound::ScriptChannelHost> m_channelHost;
    std::unique_ptr<sound::SoundChannels> m_channels;
    std::unique_ptr<text::TextSystem> m_text;
    std::unique_ptr<persist::SaveFolder> m_saveFolder;
    std::unique_ptr<persist::SystemData> m_systemData;
    std::unique_ptr<persist::SaveGames> m_saves;
    std::unique_ptr<sound::VoiceCommandConsole> m_voiceLink;
    // Volume calls reach what plays.
    struct VolumeLink final : config::VolumeListener {
        sound::SoundChannels* channels = nullptr;
        void volumesChanged() override { channels->applyMasterVolumes(); }
    } m_volumeLink;
    // The text-speed call hears the speed of the console's page.
    struct TextSpeedLink final : config::TextSpeedSource {
        text::Console* console = nullptr;
        int32_t pageTextSpeed() override { return console->speed(); }
    } m_textSpeedLink;
};

} // namespace quoril::shell
