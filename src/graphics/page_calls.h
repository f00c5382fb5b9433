// System calls that create, inspect and release pages.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::graphics {

class Graphics;

void registerPageCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics);

} // namespace quoril::graphics
