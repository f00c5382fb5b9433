// System calls of values and variables: array allocation and variable
// access by name.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerValueCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
