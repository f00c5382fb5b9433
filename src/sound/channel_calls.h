// System calls of the sound channels, and the engine's side of the channels
// (skip modes, settings, file lookup and reports through the runtime).
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::sound {

class ChannelHost;
class SoundChannels;

// Binds every music, voice, effect and numbered-channel call and the file
// test.
void registerChannelCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, SoundChannels& channels);

} // namespace quoril::sound
