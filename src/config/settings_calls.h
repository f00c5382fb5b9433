// System calls of the settings: the per-user store by name, speeds,
// volumes, voice and font switches.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::config {

class Configuration;

void registerSettingsCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Configuration& config);

} // namespace quoril::config
