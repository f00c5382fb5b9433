// System calls on sprites.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::graphics {

class Graphics;

// Also hands the runtime's clock, skip modes and client size to the
// composition.
void registerSpriteCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics);

} // namespace quoril::graphics
