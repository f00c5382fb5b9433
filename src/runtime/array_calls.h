// System calls that make default arrays and copies of arrays.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerArrayCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
