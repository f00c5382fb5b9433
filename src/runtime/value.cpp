// Creation and destruction of strings and arrays.
#include "runtime/value.h"

#include "base/out_of_memory.h"

#include <cstring>
#include <new>

namespace quoril::runtime {

namespace {

// Every runtime allocation asks for a margin beyond what it needs, so an
// off-by-one in a reader of these objects never leaves the block.
constexpr size_t kMargin = 32;

} // namespace

ScriptString* ScriptString::create(std::string_view text) { return concat(text, {}); }

ScriptString* ScriptString::concat(std::string_view a, std::string_view b)
{
    // The length field counts the closing zero in a signed 32-bit word: a
    // longer result cannot be represented and is refused as an allocation
    // failure is, instead of wrapping to a length that reads as "".
    if (a.size() > kMaxStringBytes || b.size() > kMaxStringBytes - a.size())
        base::outOfMemory("malloc");
    size_t n = a.size() + b.size();
    void* memory = ::operator new(sizeof(ScriptString) + n + 1 + kMargin);
    auto* s = static_cast<ScriptString*>(memory);
    s->header.refcount = 1;
    s->header.mark = 0;
    s->length = static_cast<int32_t>(n + 1);
    if (!a.empty())
        std::memcpy(s->bytes(), a.data(), a.size());
    if (!b.empty())
        std::memcpy(s->bytes() + a.size(), b.data(), b.size());
    s->bytes()[n] = 0;
    return s;
}

void releaseString(ScriptString* s)
{
    if (s && --s->header.refcount <= 0)
        ::operator delete(s);
}

ScriptArray* ScriptArray::create(uint8_t elementType, int32_t d1, int32_t d2, int32_t d3)
{
    int64_t n = int64_t(d1) * d2 * d3;
    void* memory = ::operator new(sizeof(ScriptArray) + static_cast<size_t>(n) * sizeof(ArrayElement) + kMargin);
    auto* a = static_cast<ScriptArray*>(memory);
    a->header.refcount = 1;
    a->header.mark = 0;
    a->dims[0] = d1;
    a->dims[1] = d2;
    a->dims[2] = d3;
    a->elementType = elementType;
    ArrayElement* e = a->elements();
    for (int64_t k = 0; k < n; ++k) {
        if (elementType == kTypeString)
            e[k].s = ScriptString::create({});
        else {
            e[k].s = nullptr;
            e[k].i = 0;
        }
    }
    return a;
}

ScriptArray* ScriptArray::copy(const ScriptArray& from)
{
    ScriptArray* a = create(kTypeInt, from.dims[0], from.dims[1], from.dims[2]);
    a->elementType = from.elementType;
    int64_t n = from.count();
    for (int64_t k = 0; k < n; ++k) {
        if (from.elementType == kTypeString)
            a->elements()[k].s = ScriptString::create(from.elements()[k].s->text());
        else
            a->elements()[k] = from.elements()[k];
    }
    return a;
}

void destroyObject(ScriptValue& v)
{
    if (v.type == kTypeString) {
        ::operator delete(v.s);
    } else {
        ScriptArray* a = v.a;
        if (a->elementType == kTypeString) {
            int64_t n = a->count();
            for (int64_t k = 0; k < n; ++k)
                releaseString(a->elements()[k].s);
        }
        ::operator delete(a);
    }
    v.object = nullptr;
}

ScriptValue defaultValue(unsigned type)
{
    switch (type) {
    case kTypeFloat:
        return ScriptValue::makeFloat(0.0f);
    case kTypeString:
        return ScriptValue::adoptString(ScriptString::create({}));
    case kTypeIntArray:
        return ScriptValue::adoptArray(ScriptArray::create(kTypeInt, 1, 1, 1));
    case kTypeFloatArray:
        return ScriptValue::adoptArray(ScriptArray::create(kTypeFloat, 1, 1, 1));
    case kTypeStringArray:
        return ScriptValue::adoptArray(ScriptArray::create(kTypeString, 1, 1, 1));
    default:
        return ScriptValue::makeInt(0);
    }
}

} // namespace quoril::runtime
