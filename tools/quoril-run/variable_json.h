// The --dump-variables output: one JSON object per eternal and global
// variable.
#pragma once

#include <string>

namespace quoril::runtime {
class ScriptRuntime;
}

namespace quoril::tools {

// Lines of {"class":"eternal"|"global","hash":"0x89ABCDEF","type":...,"value":V},
// each ending in "\n"; texts converted from CP932 to UTF-8.
std::string variablesAsJson(runtime::ScriptRuntime& runtime);

} // namespace quoril::tools
