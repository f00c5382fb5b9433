// System calls of input areas and pointer tracking.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::shell {

class Program;

void registerInputAreaCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Program& program);

} // namespace quoril::shell
