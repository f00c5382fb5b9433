// System calls of threads and script events.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerThreadCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
