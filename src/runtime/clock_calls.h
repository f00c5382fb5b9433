// System calls of waiting, the skip and auto modes and the game clock.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerClockCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
