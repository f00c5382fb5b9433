// The sound channels' restart call: start the game again, and keep the
// sound over the next sound reset when the script asks.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::sound {

void registerRestartSoundCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime);

} // namespace quoril::sound
