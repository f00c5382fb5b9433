// System calls of input (keys, buttons, pointer, Caps Lock, cursor,
// joystick, debounce) and of the system-menu lock and menu mode.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::shell {

class Program;

void registerInputCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Program& program);

} // namespace quoril::shell
