// Wiring of the subsystems, and the data part of start-up.
#include "shell/engine.h"

#include "base/cp932.h"
#include "config/settings_calls.h"
#include "data/data_calls.h"
#include "graphics/composition_calls.h"
#include "graphics/drawing_calls.h"
#include "graphics/page_calls.h"
#include "graphics/picture_calls.h"
#include "graphics/scaling_calls.h"
#include "graphics/sprite_calls.h"
#include "mahjong/mahjong_calls.h"
#include "persist/save_calls.h"
#include "persist/system_calls.h"
#include "platform/memory_info.h"
#include "shell/console_voice_link.h"
#include "shell/data_groups.h"
#include "sound/channel_calls.h"
#include "sound/restart_sound_calls.h"
#include "text/text_calls.h"

namespace quoril::shell {

Engine::Engine(platform::Platform& platform, platform::AudioSink* audio)
    : m_platform(platform), m_errors(platform), m_lookup(platform.files, m_errors),
      m_cache(platform.files, m_errors, platform.clock), m_config(platform.files, platform.environment, platform.dialogs),
      m_graphics(m_lookup, m_errors), m_mahjong(platform.environment.randomSeed())
{
    m_runtime =
        std::make_unique<runtime::ScriptRuntime>(runtime::RuntimeServices {platform, m_lookup, m_config, m_errors});
    data::registerDataCalls(m_runtime->syscalls(), *m_runtime, m_lookup);
    config::registerSettingsCalls(m_runtime->syscalls(), *m_runtime, m_config);
    mahjong::registerMahjongCalls(m_runtime->syscalls(), *m_runtime, m_mahjong);
    graphics::registerPageCalls(m_runtime->syscalls(), *m_runtime, m_graphics);
    graphics::registerPictureCalls(m_runtime->syscalls(), *m_runtime, m_graphics);
    graphics::registerDrawingCalls(m_runtime->syscalls(), *m_runtime, m_graphics);
    graphics::registerScalingCalls(m_runtime->syscalls(), *m_runtime, m_graphics);
    graphics::registerSpriteCalls(m_runtime->syscalls(), *m_runtime, m_graphics);
    graphics::registerCompositionCalls(m_runtime->syscalls(), *m_runtime, m_graphics);
    m_graphics.random().seed(platform.environment.randomSeed());
    // Scrambled pictures share the key table of scrambled objects.
    m_graphics.pictures().key().setTable(runtime::builtInScrambleKey());
    // The picture cache takes its share of the memory available at start.
    uint64_t available = platform::availablePhysicalMemory();
    m_graphics.pictures().cache().setBudget(graphics::pictureCacheBudget(available ? available : uint64_t(1) << 30));
    sound::registerRestartSoundCalls(m_runtime->syscalls(), *m_runtime);

    m_soundLog = std::make_unique<sound::RuntimeSoundLog>(m_runtime->errors());
    m_sound = std::make_unique<sound::SoundDevice>(sound::SoundServices {
        m_lookup, platform.files, platform.clock, audio ? *audio : m_unheardAudio, *m_soundLog});
    m_channelHost = std::make_unique<sound::ScriptChannelHost>(*m_runtime);
    m_channels = std::make_unique<sound::SoundChannels>(*m_sound, *m_channelHost);
    sound::registerChannelCalls(m_runtime->syscalls(), *m_runtime, *m_channels);
    m_volumeLink.channels = m_channels.get();
    m_config.volumeListener().set(&m_volumeLink);
    runtime::ScriptRuntime& rt = *m_runtime;
    // Saves, the system file and the text's caches share one folder: the
    // game folder, unless that cannot be written.
    m_saveFolder = std::make_unique<persist::SaveFolder>(platform.files, platform.environment, m_config, m_errors);
    auto saveFolder = [this] {
        std::string base = m_lookup.baseFolder();
        if (base.empty())
            base = m_platform.files.currentDirectory() + "/";
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        return m_saveFolder->resolve(base);
    };
    m_systemData = std::make_unique<persist::SystemData>(
        persist::SystemDataServices {platform.files, m_config, m_errors, rt.eternals(), saveFolder});
    rt.readMarks().set(&m_systemData->readMarks());
    persist::registerSystemCalls(m_runtime->syscalls(), *m_runtime, *m_systemData);
    persist::SaveHooks saveHooks;
    saveHooks.sound = [this] { return savedSound(); };
    saveHooks.messageWindowOpen = [this] { return m_text->console().shown(); };
    saveHooks.history = [this] { return m_text->console().history().bytes(); };
    saveHooks.restoreHistory = [this](std::span<const uint8_t> bytes) { m_text->console().history().restore(bytes); };
    m_saves = std::make_unique<persist::SaveGames>(persist::SaveServices {rt, *m_systemData, saveFolder, saveHooks});
    persist::registerSaveCalls(m_runtime->syscalls(), *m_runtime, *m_saves, m_graphics);
    text::TextServices textServices {
        m_graphics,
        platform.files,
        m_lookup,
        m_config,
        [saveFolder] { return saveFolder() + "/savedata"; },
        [&rt] { return rt.shell().services().display->screenPage(); },
        [&rt] { return rt.scheduler().IsSkipping(); },
        [&rt](std::string_view utf8) { rt.errors().DebugLog(base::utf8ToCp932(utf8)); },
    };
    m_text = std::make_unique<text::TextSystem>(textServices);
    text::registerTextCalls(m_runtime->syscalls(), *m_runtime, *m_text);
    m_textSpeedLink.console = &m_text->console();
    m_config.textSpeed().set(&m_textSpeedLink);

    // Voices named in message text sound through the voice channel; the
    // voice call that goes through the back log comes back the same way.
    m_text->setVoicePlayer([this](int loops, std::string_view name, bool fromLog) {
        m_channels->playVoiceCommand(loops, name, fromLog ? sound::VoiceOrigin::BackLog : sound::VoiceOrigin::Script);
    });
    m_voiceLink = std::make_unique<ConsoleVoiceLink>(*m_runtime, *m_text);
    m_channels->setConsole(m_voiceLink.get());
}

Engine::~Engine()
{
    // Sound first: the stream thread reads files through the lookup.
    m_config.volumeListener().set(nullptr);
    m_config.textSpeed().set(nullptr);
    m_sound->shutdown();
    m_channels->setConsole(nullptr);
    m_voiceLink.reset();
    // The exit sequence: read marks, then the system file, while the
    // eternal variables still exist.
    if (m_systemData->loaded()) {
        m_systemData->writeReadMarks();
        m_systemData->writeSystemFile();
    }
    m_runtime->readMarks().set(nullptr);
    // Threads go first (freeing one drops its font stack); then the text,
    // whose glyph cache is saved while the files and settings are still there.
    m_runtime->releaseAll();
    m_text.reset();
}

persist::SavedChannels Engine::savedSound()
{
    sound::SavedSound s = m_channels->savedSound();
    persist::SavedChannels out;
    out.music = s.music;
    out.music2 = s.music2;
    out.musicVolume = s.musicLevel;
    out.musicLoop = s.musicLoops;
    out.lastVoiceVolume = s.lastVoiceLevel;
    for (int c = 0; c < persist::kSoundChannels && c < sound::kEffectChannels; ++c) {
        out.sound[c] = s.sound[c];
        out.sound2[c] = s.sound2[c];
        out.soundVolume[c] = s.soundLevel[c];
    }
    return out;
}

void Engine::restoreSound(const persist::SavedChannels& saved)
{
    sound::SavedSound s;
    s.music = saved.music;
    s.music2 = saved.music2;
    s.musicLevel = saved.musicVolume;
    s.musicLoops = saved.musicLoop;
    s.lastVoiceLevel = saved.lastVoiceVolume;
    for (int c = 0; c < persist::kSoundChannels && c < sound::kEffectChannels; ++c) {
        s.sound[c] = saved.sound[c];
        s.sound2[c] = saved.sound2[c];
        s.soundLevel[c] = saved.soundVolume[c];
    }
    m_channels->RestoreSound(s);
}

Engine::DataSetup Engine::prepareGameData(bool discardCache)
{
    DataSetup setup = prepareSettings();
    prepareSources(setup, discardCache);
    // Without the program's game reset (tools, tests of the engine), what
    // outlives saves is read here, once the save folder is known.
    m_systemData->loadOnce();
    return setup;
}

Engine::DataSetup Engine::prepareSettings()
{
    DataSetup setup;
    setup.releaseMode = registerPatchSources(m_lookup);
    setup.settingsFound = m_config.loadGameSettings(m_lookup);
    if (!setup.settingsFound) {
        // Before the base folder is set only the patch sources are searched;
        // a settings file lying loose in the game folder counts too.
        m_lookup.SetBaseFolder(m_platform.files.currentDirectory());
        setup.settingsFound = m_config.loadGameSettings(m_lookup);
        m_lookup.SetBaseFolder("");
    }
    // A shipped game may copy its archives to a faster disk: the cache
    // description's first line names the folder. A development setup runs
    // from its loose folders and has no cache.
    if (setup.releaseMode)
        setup.cacheFolder = data::cacheFolderFromDescription(m_platform.files);
    return setup;
}

void Engine::prepareSources(DataSetup& setup, bool discardCache)
{
    // With the archive cache, loose files are looked up in its folder
    // first; without it, in the game folder.
    if (!setup.cacheFolder.empty()) {
        m_cache.setFolder(setup.cacheFolder, discardCache);
        m_lookup.SetBaseFolder(setup.cacheFolder);
    } else {
        m_lookup.SetBaseFolder(m_platform.files.currentDirectory());
    }
    registerGameSources(m_lookup, m_cache);

    config::ScrambleKey key = m_config.scrambleKey(m_lookup);
    if (key.status == config::ScrambleKey::Status::Loaded) {
        runtime::ScrambleKey words;
        runtime::scrambleKeyFromBytes(key.bytes, words);
        m_runtime->objects().setScrambleKey(words);
        m_graphics.pictures().key().setTable(words);
    } else if (key.status != config::ScrambleKey::Status::BuiltIn) {
        setup.scrambleKeyFailed = true;
        setup.scrambleKeyProblem = key.problem.text();
    }
}

} // namespace quoril::shell
