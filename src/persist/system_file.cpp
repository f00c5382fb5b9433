// Reading and writing the system file.
#include "persist/system_file.h"

#include "base/byte_reader.h"
#include "persist/value_block.h"

#include <cstring>

namespace quoril::persist {

namespace {

// Converts the system file between bytes and its two parts, the seen names and the eternal
// variables. The layout is the magic, the entry count at 16, the block size at 20, the seen slots
// from 24, then the entries and their value block. The reader checks each size before it reads
// that far, as this helper checks none.
uint32_t get32(std::span<const uint8_t> b, size_t at) { return base::loadUint32LE(b.data() + at); }

} // namespace

SystemFileRead readSystemFile(
    std::span<const uint8_t> bytes, SeenNames& seen, std::vector<runtime::ScriptValue>& eternals, std::string& error)
{
    eternals.clear();
    // Covers every fixed offset below: the last slot is read at 24 + 4 * 9999 = 40020 and ends at
    // 40024.
    if (bytes.size() < kSystemHeaderSize)
        return SystemFileRead::TooShort;
    if (std::memcmp(bytes.data(), kSystemMagic, sizeof kSystemMagic) != 0) {
        error = "the system file has another magic";
        return SystemFileRead::Foreign;
    }
    std::array<uint32_t, SeenNames::kSlots> slots;
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = get32(bytes, 24 + 4 * i);
    // Done before the counts are checked, so the names survive damage further on.
    seen.assign(slots);

    uint32_t count = get32(bytes, 16);
    uint32_t blockSize = get32(bytes, 20);
    std::span<const uint8_t> rest = bytes.subspan(kSystemHeaderSize);
    // Dividing first proves that the entries fit, so the subtraction after it cannot wrap below
    // zero.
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
    // Adding lays out the objects, so it must come before the sizes are asked for.
    values.add(eternals.values());
    std::vector<uint8_t> out(kSystemHeaderSize + values.entriesSize() + values.blockSize());
    uint8_t* b = out.data();
    // The 16 bytes include the text's closing zero.
    std::memcpy(b, kSystemMagic, sizeof kSystemMagic);
    base::storeUint32LE(b + 16, static_cast<uint32_t>(eternals.count()));
    base::storeUint32LE(b + 20, static_cast<uint32_t>(values.blockSize()));
    size_t at = 24;
    for (uint32_t slot : seen.slots()) {
        base::storeUint32LE(b + at, slot);
        at += 4;
    }
    std::span<uint8_t> rest = std::span<uint8_t>(out).subspan(kSystemHeaderSize);
    values.write(rest.first(values.entriesSize()), rest.subspan(values.entriesSize()));
    return out;
}

} // namespace quoril::persist
