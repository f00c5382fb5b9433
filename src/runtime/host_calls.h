// Host services of scripts: display and window sizes, settings the scripts
// read, dropped files, a web page, text entry, and calls kept as no-ops.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerHostCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
