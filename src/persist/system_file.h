// The system file "savedata\quoril_system.qss": the seen-name table and the
// eternal variables, which outlive every save.
#pragma once

#include "persist/seen_names.h"
#include "runtime/variable_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quoril::persist {

inline constexpr char kSystemFileName[] = "savedata\\quoril_system.qss";
inline constexpr char kSystemMagic[16] = "QuorilSysV1.100";
inline constexpr size_t kSystemHeaderSize = 24 + 4 * SeenNames::kSlots; // 40024

enum class SystemFileRead {
    Loaded,   // seen names and eternal variables taken
    TooShort, // no complete header: nothing taken, nothing to report
    Foreign,  // another magic: nothing taken
    Damaged,  // the header's seen names taken, the eternal variables refused whole
};

// Reads the file's bytes. The eternal variables come back with storage
// class 0 only when every entry and object checked out.
SystemFileRead readSystemFile(
    std::span<const uint8_t> bytes, SeenNames& seen, std::vector<runtime::ScriptValue>& eternals, std::string& error);

// The file's bytes for the table and the eternal variables.
std::vector<uint8_t> writeSystemFile(const SeenNames& seen, const runtime::VariableTable& eternals);

} // namespace quoril::persist
