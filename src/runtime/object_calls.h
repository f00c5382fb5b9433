// The object calls and jumps: calling another object's entry function or
// one of its functions, and restarting the current thread elsewhere.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerObjectCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
