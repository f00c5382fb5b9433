// Reading and writing the system file.
#include "persist/system_file.h"

#include "persist/value_block.h"

#include <cstring>

namespace quoril::persist {

namespace {

uint32_t get32(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

SystemFileRead readSystemFile(
    std::span<const uint8_t> bytes, SeenNames& seen, std::vector<runtime::ScriptValue>& eternals, std::string& error)
{
    eternals.clear();
    if (bytes.size() < kSystemHeaderSize)
        return SystemFileRead::TooShort;
    if (std::memcmp(bytes.data(), kSystemMagic, sizeof kSystemMagic) != 0) {
        error = "the system file has another magic";
        return SystemFileRead::Foreign;
    }
    std::array<uint32_t, SeenNames::kSlots> slots;
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = get32(bytes, 24 + 4 * i);
    seen.assign(slots);

    uint32_t count = get32(bytes, 16);
    uint32_t blockSize = get32(bytes, 20);
    std::span<const uint8_t> rest = bytes.subspan(kSystemHeaderSize);
    if (count > rest.size() / kEntrySize || blockSize > rest.size() - size_t(count) * kEntrySize) {
        error = "the system file is shorter than its counts say";
        return SystemFileRead::Damaged;
    }
    std::span<const uint8_t> entries = rest.first(size_t(count) * kEntrySize);
    std::span<const uint8_t> block = rest.subspan(entries.size(), blockSize);
    if (!readValues(entries, count, block, runtime::kClassEternal, eternals, error))
        return SystemFileRead::Damaged;
    return SystemFileRead::Loaded;
}

std::vector<uint8_t> writeSystemFile(const SeenNames& seen, const runtime::VariableTable& eternals)
{
    ValueBlockWriter values;
    for (int32_t i = 0; i < eternals.count(); ++i)
        values.add(eternals.at(i));
    std::vector<uint8_t> out(kSystemMagic, kSystemMagic + sizeof kSystemMagic);
    out.reserve(kSystemHeaderSize + values.entries().size() + values.block().size());
    put32(out, static_cast<uint32_t>(eternals.count()));
    put32(out, static_cast<uint32_t>(values.block().size()));
    for (uint32_t slot : seen.slots())
        put32(out, slot);
    out.insert(out.end(), values.entries().begin(), values.entries().end());
    out.insert(out.end(), values.block().begin(), values.block().end());
    return out;
}

} // namespace quoril::persist
