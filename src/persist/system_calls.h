// System calls of the seen names and read marks.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::persist {

class SystemData;

void registerSystemCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, SystemData& data);

} // namespace quoril::persist
