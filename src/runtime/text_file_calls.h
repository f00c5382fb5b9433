// Text-file system calls: writing a file the user chose in a save dialog,
// and reading data files line by line and field by field.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerTextFileCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
