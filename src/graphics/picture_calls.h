// System calls that make pages from picture files, ask picture sizes,
// unpack pictures onto pages and set the key of scrambled pictures.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::graphics {

class Graphics;

// Also connects the picture loader's script reports to the runtime.
void registerPictureCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics);

} // namespace quoril::graphics
