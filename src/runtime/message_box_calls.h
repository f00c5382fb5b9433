// The message-box system calls: the argument text in a box with a chosen
// icon and buttons, answered 1 for the button the call names.
#pragma once

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

void registerMessageBoxCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
