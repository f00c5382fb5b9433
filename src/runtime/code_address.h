// A code address together with the object whose code holds it.
#pragma once

#include <cstdint>

namespace quoril::runtime {

struct ScriptObject;

struct CodeAddress {
    const uint8_t* position = nullptr;
    ScriptObject* object = nullptr;
    explicit operator bool() const { return position != nullptr; }
};

} // namespace quoril::runtime
