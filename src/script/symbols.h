// What the checker knows about the names of one source: variables,
// functions and system calls, and the frame layout of each function.
#pragma once

#include "script/ast.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace quoril::script {

// Storage classes by sigil: # eternal, @ global, % thread-global, _ stack.
enum class StorageClass : uint8_t { Eternal = 0, Global = 1, Thread = 2, Stack = 3 };

struct VarSymbol {
    std::string name; // with its group suffix, as hashed (locals: as written)
    uint32_t hash = 0;
    Type type = Type::Int;
    StorageClass storage = StorageClass::Global;
    int16_t slot = 0; // stack variables: the slot relative to the frame base
    uint32_t offset = 0; // where it was declared
    bool param = false;
    mutable bool used = false;
};

struct FuncSymbol {
    std::string name; // with its group suffix
    uint32_t hash = 0;
    Type result = Type::Void;
    std::vector<Type> params;
    const FunctionDecl* decl = nullptr; // the definition, nullptr for an extern
};

struct SyscallSymbol {
    std::string name;
    uint32_t id = 0;
    Type result = Type::Int;
    int argc = -1; // -1: any number of arguments (the declared ones checked)
    std::vector<Type> params; // declared parameter types, when declared
};

// The frame of one function: its parameters' and locals' types in slot order.
struct FunctionFrame {
    const FunctionDecl* decl = nullptr;
    const FuncSymbol* symbol = nullptr;
    std::vector<Type> params;
    std::vector<Type> locals;
};

struct Symbols {
    std::deque<VarSymbol> vars;
    std::deque<FuncSymbol> functions;
    std::deque<SyscallSymbol> syscalls;
    std::unordered_map<std::string, VarSymbol*> globals; // by hashed name
    std::unordered_map<std::string, FuncSymbol*> functionsByName;
    const FuncSymbol* entry = nullptr;
};

} // namespace quoril::script
