// Writing and checked reading of value entries and the value block.
#include "persist/value_block.h"

#include "base/byte_reader.h"

#include <cstring>
#include <unordered_map>
#include <utility>

namespace quoril::persist {

using runtime::ScriptArray;
using runtime::ScriptString;
using runtime::ScriptValue;

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Rebuilds objects by offset, checking each against the block.
class BlockReader {
public:
    explicit BlockReader(std::span<const uint8_t> block) : m_block(block) {}
    ~BlockReader()
    {
        for (auto& [key, object] : m_objects)
            releaseObject(static_cast<unsigned>(key & 0xFF), object);
    }

    // A new reference to the object of `type` at `offset`, or nullptr with
    // `error` set.
    void* object(uint32_t offset, unsigned type, std::string& error)
    {
        const uint64_t key = uint64_t(offset) << 8 | type;
        if (auto it = m_objects.find(key); it != m_objects.end()) {
            addRef(it->second);
            return it->second;
        }
        void* made = type == runtime::kTypeString ? static_cast<void*>(readString(offset, error))
                                                  : static_cast<void*>(readArray(offset, type, error));
        if (!made)
            return nullptr;
        m_objects.emplace(key, made);
        addRef(made);
        return made;
    }

private:
    static void addRef(void* object) { ++static_cast<runtime::ObjectHeader*>(object)->refcount; }
    static void releaseObject(unsigned type, void* object)
    {
        ScriptValue v = ScriptValue::makeInt(0);
        v.type = static_cast<uint8_t>(type);
        v.object = static_cast<runtime::ObjectHeader*>(object);
        runtime::release(v);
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
        return ScriptString::create(std::string_view(text, used));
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
        size_t base = offset + (type == runtime::kTypeStringArray ? 24 : 20);
        if (type != runtime::kTypeStringArray) {
            uint8_t elementType = type == runtime::kTypeIntArray ? runtime::kTypeInt : runtime::kTypeFloat;
            ScriptArray* a = ScriptArray::create(elementType, dims[0], dims[1], dims[2]);
            for (int64_t i = 0; i < count; ++i)
                a->elements()[i].i = static_cast<int32_t>(get32(m_block, base + 4 * i));
            return a;
        }
        // Element strings are read first, so a bad one refuses the array
        // before the array exists.
        std::vector<ScriptString*> strings;
        strings.reserve(static_cast<size_t>(count));
        bool ok = true;
        for (int64_t i = 0; i < count && ok; ++i) {
            uint32_t at = get32(m_block, base + 4 * i);
            ScriptString* s = at == 0xFFFFFFFFu ? ScriptString::create("")
                                                : static_cast<ScriptString*>(object(at, runtime::kTypeString, error));
            if (!s)
                ok = false;
            else
                strings.push_back(s);
        }
        if (!ok) {
            for (ScriptString* s : strings)
                runtime::releaseString(s);
            return nullptr;
        }
        ScriptArray* a = ScriptArray::create(runtime::kTypeString, dims[0], dims[1], dims[2]);
        for (int64_t i = 0; i < count; ++i) {
            runtime::releaseString(a->elements()[i].s);
            a->elements()[i].s = strings[static_cast<size_t>(i)];
        }
        return a;
    }

    std::span<const uint8_t> m_block;
    // Offset and type (below 256) in one key: one hash lookup per shared object.
    std::unordered_map<uint64_t, void*> m_objects;
};

} // namespace

void ValueBlockWriter::add(const ScriptValue& value)
{
    uint32_t third = value.cls;
    uint32_t fourth = static_cast<uint32_t>(value.i);
    if (value.type == runtime::kTypeString) {
        third = writeString(value.s);
        fourth = 0;
    } else if (runtime::isArrayType(value.type)) {
        third = writeArray(value.a);
        fourth = 0;
    }
    put32(m_entries, value.hash);
    put32(m_entries, value.type);
    put32(m_entries, third);
    put32(m_entries, fourth);
}

uint32_t ValueBlockWriter::writeString(const ScriptString* s)
{
    if (auto it = m_written.find(s); it != m_written.end())
        return it->second;
    auto offset = static_cast<uint32_t>(m_block.size());
    m_written.emplace(s, offset);
    std::string_view text = s ? s->text() : std::string_view();
    put32(m_block, 1);
    put32(m_block, offset);
    put32(m_block, static_cast<uint32_t>(text.size() + 1));
    m_block.insert(m_block.end(), text.begin(), text.end());
    m_block.push_back(0);
    return offset;
}

uint32_t ValueBlockWriter::writeArray(const ScriptArray* a)
{
    if (auto it = m_written.find(a); it != m_written.end())
        return it->second;
    auto offset = static_cast<uint32_t>(m_block.size());
    m_written.emplace(a, offset);
    put32(m_block, 1);
    put32(m_block, offset);
    for (int32_t d : a->dims)
        put32(m_block, static_cast<uint32_t>(d));
    auto count = static_cast<size_t>(a->count());
    if (a->elementType != runtime::kTypeString) {
        for (size_t i = 0; i < count; ++i)
            put32(m_block, static_cast<uint32_t>(a->elements()[i].i));
        put32(m_block, 0);
        return offset;
    }
    put32(m_block, 0);
    size_t words = m_block.size();
    m_block.resize(words + 4 * count);
    for (size_t i = 0; i < count; ++i) {
        const ScriptString* s = a->elements()[i].s;
        set32(m_block, words + 4 * i, s ? writeString(s) : 0xFFFFFFFFu);
    }
    return offset;
}

bool readValueSections(std::span<const ValueSection> sections, std::span<const uint8_t> block, std::string& error)
{
    for (const ValueSection& section : sections) {
        section.out->clear();
        if (section.entries.size() / kEntrySize < section.count) {
            error = "the file holds fewer variable entries than it counts";
            return false;
        }
    }
    // One reader for every section: an object shared between sections is
    // rebuilt once and shared again.
    BlockReader objects(block);
    auto fail = [&] {
        for (const ValueSection& section : sections)
            releaseValues(*section.out);
        return false;
    };
    for (const ValueSection& section : sections) {
        std::vector<ScriptValue>& out = *section.out;
        out.reserve(section.count);
        for (uint32_t i = 0; i < section.count; ++i) {
            size_t at = size_t(i) * kEntrySize;
            ScriptValue v = ScriptValue::makeInt(0);
            v.hash = get32(section.entries, at);
            uint32_t type = get32(section.entries, at + 4);
            uint32_t third = get32(section.entries, at + 8);
            v.cls = section.cls;
            if (type > runtime::kTypeStringArray) {
                error = "variable entry " + std::to_string(i) + " has the unknown type " + std::to_string(type);
                return fail();
            }
            v.type = static_cast<uint8_t>(type);
            if (runtime::isObjectType(type)) {
                v.object = static_cast<runtime::ObjectHeader*>(objects.object(third, type, error));
                if (!v.object)
                    return fail();
            } else {
                v.i = static_cast<int32_t>(get32(section.entries, at + 12));
            }
            out.push_back(v);
        }
    }
    return true;
}

bool readValues(std::span<const uint8_t> entries, uint32_t count, std::span<const uint8_t> block, uint8_t cls,
    std::vector<ScriptValue>& out, std::string& error)
{
    ValueSection section {entries, count, cls, &out};
    return readValueSections({&section, 1}, block, error);
}

void releaseValues(std::vector<ScriptValue>& values)
{
    for (ScriptValue& v : values)
        runtime::release(v);
    values.clear();
}

} // namespace quoril::persist
