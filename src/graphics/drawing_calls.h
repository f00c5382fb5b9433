// System calls that draw on pages: points, fills, colour effects, copies,
// swaps, translucent, alpha and table-driven copies, outline compositing,
// mosaic and the colour helpers.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::graphics {

class Graphics;

void registerDrawingCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics);

} // namespace quoril::graphics
