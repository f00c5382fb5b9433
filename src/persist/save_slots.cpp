// Slot numbers to file names.
#include "persist/save_slots.h"

#include <cstdio>

namespace quoril::persist {

// Maps a save slot to a relative file name and turns such a name into a path. saveFileName tests
// for the last save first, then numbered slots up to 9999, and sends the rest through
// quickIndexOfSlot. Names keep backslashes until pathInFolder makes them '/'.
std::string pathInFolder(const std::string& folder, std::string_view relative)
{
    std::string name(relative);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return folder.empty() ? name : folder + "/" + name;
}

bool isLastSlot(int32_t slot) { return slot < 0 || slot == kLastSaveSlot; }

int quickIndexOfSlot(int32_t slot, int32_t quickNum)
{
    // In 64 bits: the registry value is the player's and may be anything.
    int64_t k = (int64_t(quickNum) + 10011 - slot) % kQuickSaves;
    // With quickNum 5, slot 10003 gives 13 % 8 = 5 and slot 10004 gives 4.
    return static_cast<int>(k < 0 ? k + kQuickSaves : k);
}

std::string quickFileName(int k)
{
    char name[64];
    std::snprintf(name, sizeof name, "savedata\\quoril_quick%d.sav", k);
    return name;
}

std::string saveFileName(int32_t slot, int32_t quickNum)
{
    if (isLastSlot(slot))
        return "savedata\\quoril_last.sav";
    if (slot <= 9999) {
        char name[64];
        std::snprintf(name, sizeof name, "savedata\\quoril_%04d.sav", slot);
        return name;
    }
    return quickFileName(quickIndexOfSlot(slot, quickNum));
}

} // namespace quoril::persist
