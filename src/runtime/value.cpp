// Creation and destruction of strings and arrays.
#include "runtime/value.h"

#include "base/out_of_memory.h"

#include <sanitizer/asan_interface.h>

#include <cstring>
#include <new>

namespace quoril::runtime {

namespace {

// Every runtime allocation asks for a margin beyond what it needs, so an
// off-by-one in a reader of these objects never leaves the block.
constexpr size_t kMargin = 32;

// A pool's chunk: this head, then the objects, 8-byte aligned, and the
// margin. `live` counts the chunk's objects not yet released, and one more
// while the pool still makes objects in it.
struct ChunkHead {
    int64_t live;
    int64_t unused;
};
constexpr size_t kChunkBytes = 64 * 1024;
// Larger objects are made on their own, so a chunk never holds much unused
// room at its end.
constexpr size_t kMaxPooledBytes = kChunkBytes / 16;

size_t stringBytes(size_t textBytes) { return sizeof(ScriptString) + textBytes + 1; }

size_t arrayBytes(int64_t count) { return sizeof(ScriptArray) + static_cast<size_t>(count) * sizeof(ArrayElement); }

void dropChunk(char* chunk)
{
    auto* head = reinterpret_cast<ChunkHead*>(chunk);
    if (--head->live == 0) {
        ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkBytes);
        ::operator delete(chunk);
    }
}

// Frees the memory of an object of `bytes` bytes whose last reference is
// gone. A pooled object's bytes stay poisoned for the address sanitizer
// until its chunk goes, so a use after release is still caught.
void freeObject(ObjectHeader* object, size_t bytes)
{
    if (object->pool == 0) {
        ::operator delete(object);
        return;
    }
    char* chunk = reinterpret_cast<char*>(object) - object->pool;
    ASAN_POISON_MEMORY_REGION(object, bytes);
    dropChunk(chunk);
}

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
    s->header.pool = 0;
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
        freeObject(&s->header, stringBytes(static_cast<size_t>(s->length > 0 ? s->length - 1 : 0)));
}

ScriptArray* ScriptArray::create(uint8_t elementType, int32_t d1, int32_t d2, int32_t d3)
{
    int64_t n = int64_t(d1) * d2 * d3;
    void* memory = ::operator new(sizeof(ScriptArray) + static_cast<size_t>(n) * sizeof(ArrayElement) + kMargin);
    auto* a = static_cast<ScriptArray*>(memory);
    a->header.refcount = 1;
    a->header.pool = 0;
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
        ScriptString* s = v.s;
        freeObject(&s->header, stringBytes(static_cast<size_t>(s->length > 0 ? s->length - 1 : 0)));
    } else {
        ScriptArray* a = v.a;
        int64_t n = a->count();
        if (a->elementType == kTypeString)
            for (int64_t k = 0; k < n; ++k)
                releaseString(a->elements()[k].s);
        freeObject(&a->header, arrayBytes(n));
    }
    v.object = nullptr;
}

ObjectPool::~ObjectPool()
{
    if (m_chunk)
        dropChunk(m_chunk);
}

void* ObjectPool::allocate(size_t bytes, bool& pooled)
{
    bytes = (bytes + 7) & ~size_t(7);
    pooled = bytes <= kMaxPooledBytes;
    if (!pooled)
        return ::operator new(bytes + kMargin);
    if (static_cast<size_t>(m_end - m_next) < bytes) {
        char* chunk = static_cast<char*>(::operator new(kChunkBytes));
        reinterpret_cast<ChunkHead*>(chunk)->live = 1;
        if (m_chunk)
            dropChunk(m_chunk);
        m_chunk = chunk;
        m_next = chunk + sizeof(ChunkHead);
        m_end = chunk + kChunkBytes - kMargin;
    }
    void* at = m_next;
    m_next += bytes;
    ++reinterpret_cast<ChunkHead*>(m_chunk)->live;
    return at;
}

ScriptString* ObjectPool::string(std::string_view text)
{
    if (text.size() > kMaxStringBytes)
        base::outOfMemory("malloc");
    bool pooled = false;
    auto* s = static_cast<ScriptString*>(allocate(stringBytes(text.size()), pooled));
    s->header.refcount = 1;
    s->header.pool = pooled ? static_cast<uint32_t>(reinterpret_cast<char*>(s) - m_chunk) : 0;
    s->length = static_cast<int32_t>(text.size() + 1);
    if (!text.empty())
        std::memcpy(s->bytes(), text.data(), text.size());
    s->bytes()[text.size()] = 0;
    return s;
}

ScriptArray* ObjectPool::array(uint8_t elementType, int32_t d1, int32_t d2, int32_t d3)
{
    int64_t n = int64_t(d1) * d2 * d3;
    bool pooled = false;
    auto* a = static_cast<ScriptArray*>(allocate(arrayBytes(n), pooled));
    a->header.refcount = 1;
    a->header.pool = pooled ? static_cast<uint32_t>(reinterpret_cast<char*>(a) - m_chunk) : 0;
    a->dims[0] = d1;
    a->dims[1] = d2;
    a->dims[2] = d3;
    a->elementType = elementType;
    std::memset(static_cast<void*>(a->elements()), 0, static_cast<size_t>(n) * sizeof(ArrayElement));
    return a;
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
