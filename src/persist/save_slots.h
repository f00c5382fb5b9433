// Slot numbers of saves and the files they name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quoril::persist {

inline constexpr int32_t kLastSaveSlot = 10001;
inline constexpr int kQuickSaves = 8;

// The quick file of slot 10000 or >= 10002 with QuickNum `quickNum`:
// (quickNum + 10011 - slot) mod 8, the remainder of truncating division
// made positive; slot 10003 is the newest quick save.
int quickIndexOfSlot(int32_t slot, int32_t quickNum);

// The relative name of the slot's file ("savedata\quoril_0012.sav",
// "savedata\quoril_quick3.sav", "savedata\quoril_last.sav").
std::string saveFileName(int32_t slot, int32_t quickNum);
std::string quickFileName(int k);
bool isLastSlot(int32_t slot);

// The file-system path of a relative name ("savedata\\quoril_last.sav")
// in the save base folder (none: the name as it is, with '/').
std::string pathInFolder(const std::string& folder, std::string_view relative);

} // namespace quoril::persist
