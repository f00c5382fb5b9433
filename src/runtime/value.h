// Script values: the 16-byte ScriptValue record and the reference-counted
// string and array objects it can point to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quoril::runtime {

enum ValueType : uint8_t {
    kTypeInt = 0,
    kTypeFloat = 1,
    kTypeString = 2,
    kTypeIntArray = 3,
    kTypeFloatArray = 4,
    kTypeStringArray = 5,
};

enum StorageClass : uint8_t {
    kClassEternal = 0,
    kClassGlobal = 1,
    kClassThreadGlobal = 2,
    kClassStack = 3,
};

constexpr bool isObjectType(unsigned type) { return type >= kTypeString && type <= kTypeStringArray; }
constexpr bool isArrayType(unsigned type) { return type >= kTypeIntArray && type <= kTypeStringArray; }

// Shared head of strings and arrays. `pool` is 0 for an object with an
// allocation of its own; for one made by an ObjectPool it is the distance in
// bytes back to the head of the pool's chunk that holds it.
struct ObjectHeader {
    int32_t refcount;
    uint32_t pool;
};

// The most bytes a string's text can hold: its length, which counts the
// closing zero too, must fit in 31 bits.
inline constexpr size_t kMaxStringBytes = size_t(INT32_MAX) - 1;

// An immutable CP932 text. `length` counts the bytes including the closing
// zero (the empty string has length 1); the bytes follow the record.
struct ScriptString {
    ObjectHeader header;
    int32_t length;

    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    // The text without the closing zero.
    std::string_view text() const { return {bytes(), static_cast<size_t>(length > 0 ? length - 1 : 0)}; }

    // A new string with refcount 1 holding `text` and a closing zero.
    static ScriptString* create(std::string_view text);
    // A new string holding a followed by b.
    static ScriptString* concat(std::string_view a, std::string_view b);
};

union ArrayElement {
    int32_t i;
    float f;
    ScriptString* s;
};

// An array of d1 x d2 x d3 elements (outermost first). Integer elements,
// float bits, or owned references to strings.
struct ScriptArray {
    ObjectHeader header;
    int32_t dims[3];
    uint8_t elementType; // kTypeInt, kTypeFloat or kTypeString

    ArrayElement* elements() { return reinterpret_cast<ArrayElement*>(this + 1); }
    const ArrayElement* elements() const { return reinterpret_cast<const ArrayElement*>(this + 1); }
    int64_t count() const { return int64_t(dims[0]) * dims[1] * dims[2]; }

    // A new array with every element 0 (string arrays: a new empty string
    // per element). Dimensions must be at least 1 each.
    static ScriptArray* create(uint8_t elementType, int32_t d1, int32_t d2, int32_t d3);
    // A copy with the same dimensions; string elements are new copies.
    static ScriptArray* copy(const ScriptArray& from);
};

// The uniform value record of stacks, variables and saves.
struct ScriptValue {
    uint32_t hash;
    uint8_t type;
    uint8_t cls;
    uint16_t reserved;
    union {
        int32_t i;
        float f;
        ScriptString* s;
        ScriptArray* a;
        ObjectHeader* object;
    };

    static ScriptValue makeInt(int32_t v)
    {
        ScriptValue r;
        r.hash = 0;
        r.type = kTypeInt;
        r.cls = kClassStack;
        r.reserved = 0;
        r.object = nullptr;
        r.i = v;
        return r;
    }
    static ScriptValue makeFloat(float v)
    {
        ScriptValue r = makeInt(0);
        r.type = kTypeFloat;
        r.f = v;
        return r;
    }
    // Takes over the caller's reference to `s`.
    static ScriptValue adoptString(ScriptString* s)
    {
        ScriptValue r = makeInt(0);
        r.type = kTypeString;
        r.s = s;
        return r;
    }
    static ScriptValue adoptArray(ScriptArray* a)
    {
        ScriptValue r = makeInt(0);
        r.type = static_cast<uint8_t>(kTypeIntArray + (a->elementType - kTypeInt));
        r.a = a;
        return r;
    }

    // Reads the payload as a float operand: floats as they are, everything
    // else as its integer converted.
    float asFloat() const { return type == kTypeFloat ? f : static_cast<float>(i); }
    // The text of a string value, "" for any other type.
    std::string_view text() const { return type == kTypeString && s ? s->text() : std::string_view(); }
};
static_assert(sizeof(ScriptValue) == 16, "ScriptValue must stay a 16-byte record");

inline void retain(const ScriptValue& v)
{
    if (isObjectType(v.type) && v.object)
        ++v.object->refcount;
}

void destroyObject(ScriptValue& v);

// Releases the record's reference (a no-op for plain values).
inline void release(ScriptValue& v)
{
    if (isObjectType(v.type) && v.object && --v.object->refcount <= 0)
        destroyObject(v);
}

void releaseString(ScriptString* s);

// Makes strings and arrays side by side in chunks of 64 KB instead of one
// allocation each, for a load that rebuilds thousands of them at once.
// Their objects are released as any others are (refcount, release): a
// chunk is freed when the last of its objects is gone and the pool with
// it, so an object outlives the pool, and a chunk is kept as long as any
// one of its objects is. Objects too large for a chunk get an allocation of
// their own.
class ObjectPool {
public:
    ObjectPool() = default;
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // A new string with refcount 1 holding `text` and a closing zero.
    ScriptString* string(std::string_view text);
    // A new array with refcount 1. Integer and float elements are 0; the
    // elements of a string array are null, and the caller sets every one
    // before the array is used or released.
    ScriptArray* array(uint8_t elementType, int32_t d1, int32_t d2, int32_t d3);

private:
    void* allocate(size_t bytes, bool& pooled);

    char* m_chunk = nullptr; // the chunk objects are made in now
    char* m_next = nullptr;
    char* m_end = nullptr;
};

// A new default value of the type: 0, 0.0, "", or a (1,1,1) array.
ScriptValue defaultValue(unsigned type);

// Non-negative remainder of i by d (d >= 1): indices wrap around.
inline int32_t wrapIndex(int32_t i, int32_t d)
{
    int32_t m = i % d;
    return m < 0 ? m + d : m;
}

// Truthiness for conditional jumps: floats != 0.0, strings not empty,
// anything else a non-zero payload.
inline bool isTrue(const ScriptValue& v)
{
    if (v.type == kTypeFloat)
        return v.f != 0.0f;
    if (v.type == kTypeString)
        return v.s && v.s->length > 1;
    return v.i != 0;
}

} // namespace quoril::runtime
