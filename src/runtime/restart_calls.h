// Restarting the game from an object or the start object, and ending the
// program.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerRestartCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
