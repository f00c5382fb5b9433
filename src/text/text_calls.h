// System calls of the text subsystem (fonts, console, history) and the
// interpreter's message instructions.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::text {

class TextSystem;

// Binds the font, console and history calls and routes the message
// instructions (0x841, 0x842) to the console.
void registerTextCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, TextSystem& text);

} // namespace quoril::text
