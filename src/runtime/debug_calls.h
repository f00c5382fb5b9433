// The debug-output system calls, and the argument text and debug entry that
// the message boxes share with them.
#pragma once

#include <string>

namespace quoril::runtime {

class CallContext;
class ScriptRuntime;
class SyscallTable;

// The call's arguments as one text, first to last, each followed by a
// space: "%d " integers, "%f " floats, strings as they are, and
// "[INT_ARRAY] ", "[FIXED_ARRAY] ", "[STRING_ARRAY] " for arrays.
std::string argumentText(const CallContext& call);

// The debug-output entry for `text`: for each frame of the current thread
// from the innermost outwards a line break and "OBJECT(line)", that chain
// lower-cased with ".qro" written ".qrs" (the sources' names), then a line
// break and a row of dashes.
std::string debugEntry(ScriptRuntime& runtime, std::string_view text);

void registerDebugCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
