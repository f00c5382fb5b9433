// System calls of random numbers, arithmetic helpers, the game time, the
// date and time texts and the locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace quoril::runtime {

class ScriptRuntime;
class SyscallTable;

// The numeric locale identifier the scripts compare with (0x0411 Japanese,
// 0x0409 English (US), ...) for a locale name such as "ja_JP"; 0x0409 for
// names the table does not know.
int32_t localeIdentifier(std::string_view localeName);

void registerNumberCalls(SyscallTable& table, ScriptRuntime& runtime);

} // namespace quoril::runtime
