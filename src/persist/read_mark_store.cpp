// Loading, attaching, marking and writing read marks.
#include "persist/read_mark_store.h"

#include "base/sjis_text.h"
#include "runtime/object_loader.h"
#include "runtime/script_object.h"
#include "runtime/script_thread.h"

#include <algorithm>
#include <cstring>

namespace quoril::persist {

namespace {

constexpr size_t kNameSize = 128;
constexpr size_t kSpareBytes = 16;

uint32_t get32(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

size_t markBytes(int32_t count) { return (static_cast<size_t>(count) + 7) / 8 + kSpareBytes; }

// Upper-cased as the object loader names objects: ASCII letters only, the
// bytes of double-byte characters left as they are.
std::string upper(std::string_view s) { return base::toUpperAscii(s); }

bool sameName(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

} // namespace

bool ReadMarkStore::load(std::span<const uint8_t> bytes, std::string& error)
{
    m_records.clear();
    std::deque<std::unique_ptr<Record>> records;
    size_t at = 0;
    while (bytes.size() - at >= kReadMarkHeadSize) {
        const char* name = reinterpret_cast<const char*>(bytes.data() + at);
        size_t nameLength = strnlen(name, kNameSize);
        uint32_t length = get32(bytes, at + 128);
        uint32_t count = get32(bytes, at + 132);
        if (nameLength == kNameSize) {
            error = "a read-mark record at offset " + std::to_string(at) + " has a name without its end";
            return false;
        }
        if (count > uint32_t(INT32_MAX) - 7 || length != markBytes(static_cast<int32_t>(count))) {
            error =
                "a read-mark record at offset " + std::to_string(at) + " has a mark count that disagrees with its size";
            return false;
        }
        if (length > bytes.size() - at - kReadMarkHeadSize)
            break; // the last record was cut short
        auto record = std::make_unique<Record>();
        record->name.assign(name, nameLength);
        record->count = static_cast<int32_t>(count);
        const uint8_t* marks = bytes.data() + at + kReadMarkHeadSize;
        record->marks.assign(marks, marks + length);
        records.push_front(std::move(record));
        at += kReadMarkHeadSize + length;
    }
    m_records = std::move(records);
    return true;
}

std::vector<uint8_t> ReadMarkStore::serialise() const
{
    std::vector<uint8_t> out;
    for (const auto& r : m_records) {
        size_t start = out.size();
        out.resize(start + kNameSize, 0);
        std::memcpy(out.data() + start, r->name.data(), std::min(r->name.size(), kNameSize - 1));
        put32(out, static_cast<uint32_t>(r->marks.size()));
        put32(out, static_cast<uint32_t>(r->count));
        out.resize(out.size() + 12, 0);
        out.insert(out.end(), r->marks.begin(), r->marks.end());
    }
    return out;
}

ReadMarkStore::Record* ReadMarkStore::find(std::string_view name) const
{
    for (const auto& r : m_records)
        if (sameName(r->name, name))
            return r.get();
    return nullptr;
}

void ReadMarkStore::remove(Record* record)
{
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r.get() == record; });
    if (it == m_records.end())
        return;
    // A frame may still point at it until its object is attached anew.
    m_retired.push_back(std::move(*it));
    m_records.erase(it);
}

void* ReadMarkStore::attach(const std::string& name, int32_t count)
{
    if (Record* old = find(name)) {
        if (count > 0 && old->count == count)
            return old;
        remove(old);
    }
    if (count <= 0)
        return nullptr;
    auto record = std::make_unique<Record>();
    record->name = upper(name).substr(0, kNameSize - 1);
    record->count = count;
    record->marks.assign(markBytes(count), 0);
    Record* made = record.get();
    m_records.push_front(std::move(record));
    return made;
}

bool ReadMarkStore::lineAlreadyRead(const runtime::ScriptFrame& frame)
{
    bool read = false;
    if (frame.object) {
        // The object's pointer is refreshed at each load, so a record
        // replaced by a reload is never marked through a stale copy.
        auto* record = static_cast<Record*>(frame.object->readMarks);
        auto bit = static_cast<uint32_t>(frame.line) & 0xFFFFu;
        // A marker past the object's own count marks nothing: the bits
        // are sized by that count.
        if (record && bit < static_cast<uint32_t>(record->count)) {
            uint8_t& byte = record->marks[bit / 8];
            auto mask = static_cast<uint8_t>(1u << (bit % 8));
            read = (byte & mask) != 0;
            byte |= mask;
        }
    }
    return read || alwaysRead(frame);
}

bool ReadMarkStore::alwaysRead(const runtime::ScriptFrame& frame)
{
    return frame.object && !m_alwaysRead.empty() && m_alwaysRead.find(frame.object->name) != std::string::npos;
}

bool ReadMarkStore::has(std::string_view objectFileName) const
{
    // The name the object loader gives the object of that file.
    return find(runtime::ObjectLoader::objectName(objectFileName)) != nullptr;
}

void ReadMarkStore::setAlwaysRead(std::string_view filter) { m_alwaysRead = upper(filter.substr(0, 2048)); }

} // namespace quoril::persist
