// The engine's system calls by the names scripts call them by: the C++
// symbols of the runtime's one list of system-call identifiers, with the
// argument and result types where this compiler knows them.
#pragma once

#include "script/ast.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quoril::script {

struct EngineSyscall {
    uint32_t id = 0;
    Type result = Type::Int;
    bool checked = false;     // the argument types below are known
    std::vector<Type> params; // Type::Error: any value, passed as it is
    bool variadic = false;    // more arguments of any type may follow
};

// Every system call of the list, by symbol. A symbol ending in "_text"
// gives text and one ending in "_float" a float; the others an int, unless
// the signature table says otherwise.
std::unordered_map<std::string_view, EngineSyscall> engineSyscalls();

} // namespace quoril::script
