// One loaded compiled script object.
#pragma once

#include "runtime/object_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quoril::runtime {

// Code buffers are allocated with this many zero bytes beyond the code, so
// that an instruction starting inside the code never reads its fixed-size
// operands outside the buffer (the longest fixed instruction is 12 bytes).
inline constexpr size_t kCodeMargin = 32;

struct ScriptObject {
    std::string name;     // base name + ".QRO", upper-cased (ASCII letters only)
    uint64_t stamp = 0;   // file time when read; 0 inside an archive
    uint32_t nameHash = 0;
    std::vector<FunctionEntry> functions;
    std::unique_ptr<uint8_t[]> code; // codeSize + kCodeMargin bytes
    uint32_t codeSize = 0;
    int32_t entry = -1;
    int32_t readMarkCount = 0;
    void* readMarks = nullptr; // read-mark record shared by name; not owned
    // Code replaced by a development reload. Kept until all objects are
    // freed, because frames and call caches may still point into it.
    std::vector<std::unique_ptr<uint8_t[]>> retiredCode;
    std::vector<uint32_t> retiredSizes;

    const uint8_t* codeBegin() const { return code.get(); }
    const uint8_t* codeEnd() const { return code.get() + codeSize; }
    // True when the address lies in the current code (not in retired code).
    bool holds(const uint8_t* address) const
    {
        auto a = reinterpret_cast<uintptr_t>(address);
        auto b = reinterpret_cast<uintptr_t>(code.get());
        return a >= b && a - b < codeSize;
    }
    // True when the address lies in the current or a retired code buffer.
    bool holdsAny(const uint8_t* address) const;
    // [begin, end) of whichever buffer holds the address.
    bool rangeOf(const uint8_t* address, const uint8_t*& begin, const uint8_t*& end) const;
};

} // namespace quoril::runtime
