// Writing and checked reading of value entries and the value block.
#include "persist/value_block.h"

#include "base/byte_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace quoril::persist {

using runtime::ScriptArray;
using runtime::ScriptString;
using runtime::ScriptValue;

namespace {

using base::loadUint32LE;
using base::storeUint32LE;

uint32_t get32(std::span<const uint8_t> b, size_t at) { return loadUint32LE(b.data() + at); }

// A slot index from an address or a key: the multiplicative hash's top bits.
size_t hashSlot(uint64_t key, size_t mask) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

constexpr size_t kFirstSlots = 1024;

// Rebuilds objects by offset, checking each against the block. Nothing
// holds a reference of its own for the lookup: each object is handed out
// with the one it was made with, later requests for it add one. An object
// is freed during the read only on a fault, after which nothing more is
// read.
//
// The writer lays objects out in the order the entries meet them, so in a
// file of ours every new object lies past every one made before, and the
// objects made form a list sorted by offset: a new object is appended, one
// met again is found by binary search, and nothing is hashed. An object
// that lies before one already made (another writer, a damaged file) goes
// to a hash table instead.
class BlockReader {
public:
    explicit BlockReader(std::span<const uint8_t> block) : m_block(block) { m_inOrder.reserve(1024); }

    // A new reference to the object of `type` at `offset`, or nullptr with
    // `error` set.
    runtime::ObjectHeader* object(uint32_t offset, unsigned type, std::string& error)
    {
        const uint64_t key = uint64_t(offset) << 8 | type;
        if (m_inOrder.empty() || key > m_inOrder.back().key) {
            if (type == runtime::kTypeString) {
                ScriptString* s = readString(offset, error);
                if (!s)
                    return nullptr;
                m_inOrder.push_back({key, &s->header});
                return &s->header;
            }
            // An array's place is taken before it is read: a string
            // array's strings, read with it, lie past it.
            size_t at = m_inOrder.size();
            m_inOrder.push_back({key, nullptr});
            runtime::ObjectHeader* made = make(offset, type, error);
            m_inOrder[at].object = made;
            return made;
        }
        if (runtime::ObjectHeader* seen = find(key)) {
            ++seen->refcount;
            return seen;
        }
        runtime::ObjectHeader* made = make(offset, type, error);
        if (made)
            insert(key, made);
        return made;
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    struct Made {
        uint64_t key;
        runtime::ObjectHeader* object;
    };

    runtime::ObjectHeader* make(uint32_t offset, unsigned type, std::string& error)
    {
        if (type == runtime::kTypeString) {
            ScriptString* s = readString(offset, error);
            return s ? &s->header : nullptr;
        }
        ScriptArray* a = readArray(offset, type, error);
        return a ? &a->header : nullptr;
    }

    // The object made before with `key`, or nullptr.
    runtime::ObjectHeader* find(uint64_t key) const
    {
        auto it = std::lower_bound(
            m_inOrder.begin(), m_inOrder.end(), key, [](const Made& m, uint64_t k) { return m.key < k; });
        if (it != m_inOrder.end() && it->key == key && it->object)
            return it->object;
        if (m_slots.empty())
            return nullptr;
        const Made& slot = m_slots[slotOf(key)];
        return slot.key == key ? slot.object : nullptr;
    }

    // The slot holding `key`, or the empty one where it goes.
    size_t slotOf(uint64_t key) const
    {
        size_t mask = m_slots.size() - 1;
        size_t i = hashSlot(key, mask);
        while (m_slots[i].key != key && m_slots[i].key != kEmpty)
            i = (i + 1) & mask;
        return i;
    }

    void insert(uint64_t key, runtime::ObjectHeader* object)
    {
        if ((m_used + 1) * 2 > m_slots.size()) {
            std::vector<Made> old(std::max(kFirstSlots, m_slots.size() * 2), {kEmpty, nullptr});
            old.swap(m_slots);
            for (const Made& m : old)
                if (m.key != kEmpty)
                    m_slots[slotOf(m.key)] = m;
        }
        m_slots[slotOf(key)] = {key, object};
        ++m_used;
    }

    bool headAt(uint32_t offset, size_t size, std::string& error)
    {
        if (offset > m_block.size() || size > m_block.size() - offset) {
            error = "an object at offset " + std::to_string(offset) + " runs past the value block";
            return false;
        }
        if (get32(m_block, offset + 4) != offset) {
            error = "the object at offset " + std::to_string(offset) + " does not carry its own offset";
            return false;
        }
        return true;
    }

    ScriptString* readString(uint32_t offset, std::string& error)
    {
        if (!headAt(offset, 12, error))
            return nullptr;
        uint32_t length = get32(m_block, offset + 8);
        if (length < 1 || length > m_block.size() - offset - 12) {
            error = "the string at offset " + std::to_string(offset) + " has a length past the value block";
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(m_block.data() + offset + 12);
        // The text ends at its first zero, like the engine reads it.
        size_t used = strnlen(text, length - 1);
        return m_pool.string(std::string_view(text, used));
    }

    ScriptArray* readArray(uint32_t offset, unsigned type, std::string& error)
    {
        if (!headAt(offset, 24, error))
            return nullptr;
        int64_t count = 1;
        int32_t dims[3];
        for (int d = 0; d < 3; ++d) {
            dims[d] = static_cast<int32_t>(get32(m_block, offset + 8 + 4 * d));
            if (dims[d] < 1) {
                error = "the array at offset " + std::to_string(offset) + " has a dimension below 1";
                return nullptr;
            }
            count *= dims[d];
            if (count > int64_t(m_block.size())) {
                error = "the array at offset " + std::to_string(offset) + " has more elements than the block holds";
                return nullptr;
            }
        }
        if (uint64_t(count) * 4 > m_block.size() - offset - 24) {
            error = "the array at offset " + std::to_string(offset) + " runs past the value block";
            return nullptr;
        }
        auto n = static_cast<size_t>(count);
        const uint8_t* words = m_block.data() + offset + (type == runtime::kTypeStringArray ? 24 : 20);
        if (type != runtime::kTypeStringArray) {
            uint8_t elementType = type == runtime::kTypeIntArray ? runtime::kTypeInt : runtime::kTypeFloat;
            ScriptArray* a = m_pool.array(elementType, dims[0], dims[1], dims[2]);
            runtime::ArrayElement* e = a->elements();
            for (size_t i = 0; i < n; ++i)
                e[i].i = static_cast<int32_t>(loadUint32LE(words + 4 * i));
            return a;
        }
        // Element strings are read first, so a bad one refuses the array
        // before the array exists. (Elements are strings only, so this
        // does not come back here while the list is in use.)
        m_strings.clear();
        for (size_t i = 0; i < n; ++i) {
            uint32_t at = loadUint32LE(words + 4 * i);
            ScriptString* s = at == 0xFFFFFFFFu
                ? m_pool.string({})
                : reinterpret_cast<ScriptString*>(object(at, runtime::kTypeString, error));
            if (!s) {
                for (ScriptString* made : m_strings)
                    runtime::releaseString(made);
                return nullptr;
            }
            m_strings.push_back(s);
        }
        ScriptArray* a = m_pool.array(runtime::kTypeString, dims[0], dims[1], dims[2]);
        for (size_t i = 0; i < n; ++i)
            a->elements()[i].s = m_strings[i];
        return a;
    }

    std::span<const uint8_t> m_block;
    runtime::ObjectPool m_pool;
    // Keyed by offset and type (below 256) in one word.
    std::vector<Made> m_inOrder; // keys rising; null while the object is read
    std::vector<Made> m_slots;   // the others, open addressing
    size_t m_used = 0;
    std::vector<ScriptString*> m_strings;
};

} // namespace

void ValueBlockWriter::add(std::span<const ScriptValue> values)
{
    m_sections.push_back(values);
    m_entryCount += values.size();
    // Room for every object the entries hold at once, instead of growing
    // the table step by step.
    size_t objects = 0;
    for (const ScriptValue& v : values)
        objects += runtime::isObjectType(v.type) ? 1 : 0;
    m_entryOffsets.reserve(m_entryOffsets.size() + objects);
    m_placed.reserve(m_placed.size() + objects);
    size_t slots = kFirstSlots;
    while (slots < 2 * (m_used + objects) + 2)
        slots *= 2;
    if (slots > m_slots.size())
        rehash(slots);
    for (const ScriptValue& v : values) {
        if (v.type == runtime::kTypeString)
            m_entryOffsets.push_back(placeString(v.s));
        else if (runtime::isArrayType(v.type))
            m_entryOffsets.push_back(placeArray(v.a));
    }
}

void ValueBlockWriter::rehash(size_t slots)
{
    std::vector<Slot> old(slots, {nullptr, 0});
    old.swap(m_slots);
    for (const Slot& s : old)
        if (s.object)
            slotOf(s.object) = s;
}

ValueBlockWriter::Slot& ValueBlockWriter::slotOf(const void* object)
{
    size_t mask = m_slots.size() - 1;
    for (size_t i = hashSlot(reinterpret_cast<uintptr_t>(object) >> 3, mask);; i = (i + 1) & mask)
        if (m_slots[i].object == object || m_slots[i].object == nullptr)
            return m_slots[i];
}

uint32_t ValueBlockWriter::place(const void* object, bool array, size_t bytes, bool& fresh)
{
    Slot& slot = slotOf(object);
    fresh = slot.object == nullptr;
    if (!fresh)
        return slot.offset;
    auto offset = static_cast<uint32_t>(m_blockSize);
    slot = {object, offset};
    m_placed.push_back({object, offset, array});
    m_blockSize += bytes;
    if (++m_used * 2 > m_slots.size())
        rehash(m_slots.size() * 2);
    return offset;
}

uint32_t ValueBlockWriter::placeString(const ScriptString* s)
{
    size_t bytes = 12 + (s ? s->text().size() : 0) + 1;
    if (!s) {
        if (m_nullString == UINT32_MAX) {
            m_nullString = static_cast<uint32_t>(m_blockSize);
            m_placed.push_back({nullptr, m_nullString, false});
            m_blockSize += bytes;
        }
        return m_nullString;
    }
    bool fresh = false;
    return place(s, false, bytes, fresh);
}

uint32_t ValueBlockWriter::placeArray(const ScriptArray* a)
{
    auto count = static_cast<size_t>(a->count());
    bool fresh = false;
    uint32_t offset = place(a, true, 24 + 4 * count, fresh);
    if (fresh && a->elementType == runtime::kTypeString)
        for (size_t i = 0; i < count; ++i) {
            const ScriptString* s = a->elements()[i].s;
            m_elementOffsets.push_back(s ? placeString(s) : 0xFFFFFFFFu);
        }
    return offset;
}

void ValueBlockWriter::write(std::span<uint8_t> entries, std::span<uint8_t> block) const
{
    uint8_t* e = entries.data();
    const uint32_t* objectOffset = m_entryOffsets.data();
    for (std::span<const ScriptValue> section : m_sections)
        for (const ScriptValue& v : section) {
            uint32_t third = v.cls;
            uint32_t fourth = static_cast<uint32_t>(v.i);
            if (runtime::isObjectType(v.type)) {
                third = *objectOffset++;
                fourth = 0;
            }
            storeUint32LE(e, v.hash);
            storeUint32LE(e + 4, v.type);
            storeUint32LE(e + 8, third);
            storeUint32LE(e + 12, fourth);
            e += kEntrySize;
        }
    // Each object: 1, its own offset, then a string's length (counting its
    // zero) and text, or an array's three dimensions and elements.
    const uint32_t* elementOffset = m_elementOffsets.data();
    for (const Placed& p : m_placed) {
        uint8_t* at = block.data() + p.offset;
        storeUint32LE(at, 1);
        storeUint32LE(at + 4, p.offset);
        if (!p.array) {
            std::string_view text = p.object ? static_cast<const ScriptString*>(p.object)->text() : std::string_view();
            storeUint32LE(at + 8, static_cast<uint32_t>(text.size() + 1));
            std::memcpy(at + 12, text.data(), text.size());
            at[12 + text.size()] = 0;
            continue;
        }
        const auto* a = static_cast<const ScriptArray*>(p.object);
        for (int d = 0; d < 3; ++d)
            storeUint32LE(at + 8 + 4 * d, static_cast<uint32_t>(a->dims[d]));
        auto count = static_cast<size_t>(a->count());
        if (a->elementType != runtime::kTypeString) {
            // The elements, then a zero word.
            const runtime::ArrayElement* el = a->elements();
            for (size_t i = 0; i < count; ++i)
                storeUint32LE(at + 20 + 4 * i, static_cast<uint32_t>(el[i].i));
            storeUint32LE(at + 20 + 4 * count, 0);
        } else {
            // A zero word, then the offsets of the element strings.
            storeUint32LE(at + 20, 0);
            for (size_t i = 0; i < count; ++i)
                storeUint32LE(at + 24 + 4 * i, *elementOffset++);
        }
    }
}

namespace {

// Writes a whole record in two 8-byte stores where the machine is
// little-endian: the hash, type, class and zero padding, then the payload
// (an object's address, or a number's 4 bytes and 4 zero bytes).
void putRecord(ScriptValue& v, uint32_t hash, uint8_t type, uint8_t cls, uint64_t payload)
{
    static_assert(offsetof(ScriptValue, type) == 4 && offsetof(ScriptValue, cls) == 5 &&
        offsetof(ScriptValue, reserved) == 6 && offsetof(ScriptValue, i) == 8);
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t head = uint64_t(hash) | uint64_t(type) << 32 | uint64_t(cls) << 40;
        std::memcpy(static_cast<void*>(&v), &head, 8);
        std::memcpy(reinterpret_cast<char*>(&v) + 8, &payload, 8);
    } else {
        v.hash = hash;
        v.type = type;
        v.cls = cls;
        v.reserved = 0;
        v.object = nullptr;
        if (runtime::isObjectType(type))
            v.object = reinterpret_cast<runtime::ObjectHeader*>(static_cast<uintptr_t>(payload));
        else
            v.i = static_cast<int32_t>(payload);
    }
}

void releaseRecords(ScriptValue* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        runtime::release(values[i]);
}

} // namespace

bool readValueSections(std::span<const ValueSection> sections, std::span<const uint8_t> block, std::string& error)
{
    for (const ValueSection& section : sections)
        if (section.entries.size() / kEntrySize < section.count) {
            error = "the file holds fewer variable entries than it counts";
            return false;
        }
    // One reader for every section: an object shared between sections is
    // rebuilt once and shared again.
    BlockReader objects(block);
    for (size_t k = 0; k < sections.size(); ++k) {
        const ValueSection& section = sections[k];
        auto fail = [&](uint32_t written) {
            for (size_t done = 0; done < k; ++done)
                releaseRecords(sections[done].out, sections[done].count);
            releaseRecords(section.out, written);
            return false;
        };
        // Each record is written whole where it stays (one built aside
        // field by field and copied in costs a stall on this loop's path).
        const uint8_t* e = section.entries.data();
        ScriptValue* out = section.out;
        for (uint32_t i = 0; i < section.count; ++i, e += kEntrySize) {
            uint32_t type = loadUint32LE(e + 4);
            if (type > runtime::kTypeStringArray) {
                error = "variable entry " + std::to_string(i) + " has the unknown type " + std::to_string(type);
                return fail(i);
            }
            uint64_t payload = loadUint32LE(e + 12);
            if (runtime::isObjectType(type)) {
                runtime::ObjectHeader* object = objects.object(loadUint32LE(e + 8), type, error);
                if (!object)
                    return fail(i);
                payload = reinterpret_cast<uintptr_t>(object);
            }
            putRecord(out[i], loadUint32LE(e), static_cast<uint8_t>(type), section.cls, payload);
        }
    }
    return true;
}

bool readValues(std::span<const uint8_t> entries, uint32_t count, std::span<const uint8_t> block, uint8_t cls,
    std::vector<ScriptValue>& out, std::string& error)
{
    out.clear();
    if (entries.size() / kEntrySize < count) {
        error = "the file holds fewer variable entries than it counts";
        return false;
    }
    out.resize(count);
    ValueSection section {entries, count, cls, out.data()};
    if (!readValueSections({&section, 1}, block, error)) {
        out.clear();
        return false;
    }
    return true;
}

void releaseValues(std::vector<ScriptValue>& values)
{
    for (ScriptValue& v : values)
        runtime::release(v);
    values.clear();
}

} // namespace quoril::persist
