// Address ranges of an object's current and retired code.
#include "runtime/script_object.h"

namespace quoril::runtime {

namespace {

// Finds which code buffer of an object, current or retired, contains an address, so that positions
// in replaced code still resolve.
bool inside(const uint8_t* address, const uint8_t* begin, uint32_t size)
{
    auto a = reinterpret_cast<uintptr_t>(address);
    auto b = reinterpret_cast<uintptr_t>(begin);
    // The end is exclusive: with size 16, offset 15 is inside and 16 is not. A null buffer holds
    // nothing.
    return begin && a >= b && a - b < size;
}

} // namespace

bool ScriptObject::holdsAny(const uint8_t* address) const
{
    const uint8_t* b;
    const uint8_t* e;
    return rangeOf(address, b, e);
}

bool ScriptObject::rangeOf(const uint8_t* address, const uint8_t*& begin, const uint8_t*& end) const
{
    if (inside(address, code.get(), codeSize)) {
        begin = code.get();
        end = code.get() + codeSize;
        return true;
    }
    // Both vectors run in parallel: a buffer and its size share one index.
    for (size_t i = 0; i < retiredCode.size(); ++i) {
        if (inside(address, retiredCode[i].get(), retiredSizes[i])) {
            begin = retiredCode[i].get();
            end = begin + retiredSizes[i];
            return true;
        }
    }
    return false;
}

} // namespace quoril::runtime
