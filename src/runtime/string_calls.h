// String system calls: parts, comparisons, case, search, wildcards, number
// conversion and comma fields, counting a double-byte character as one.
#pragma once

#include <string_view>

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

// The wildcard comparison of 0x4F62152A, ignoring ASCII case: character by
// character, "?" in either text matches any one character, "*" in either
// ends the comparison with a match, and reaching the end of both is a match.
bool wildcardMatch(std::string_view a, std::string_view b);

void registerStringCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
