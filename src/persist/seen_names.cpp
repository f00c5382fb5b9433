// Seen-name keys and the slot scans.
#include "persist/seen_names.h"

#include "base/name_hash.h"
#include "base/sjis_text.h"

#include <algorithm>
#include <string>

namespace quoril::persist {

// Turns names into hash keys and keeps them in a fixed table that is scanned from slot 0. The
// first 0 ends the used part: add writes there and contains stops there, so the filled slots must
// stay without gaps. "Ev01.PNG" and "ev01" share one key.
uint32_t SeenNames::key(std::string_view name)
{
    std::string cut;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        size_t length = base::charLength(name, i);
        // The second byte of a Shift-JIS character can lie in A to Z, and lower-casing it would
        // make another character.
        if (length > 1) {
            cut.append(name.substr(i, length));
            i += length - 1;
            continue;
        }
        if (c == '.')
            break;
        cut += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return base::nameHash(cut);
}

bool SeenNames::add(std::string_view name)
{
    uint32_t k = key(name);
    for (uint32_t& slot : m_slots) {
        if (slot == k)
            return true;
        if (slot == 0) {
            slot = k;
            return true;
        }
    }
    return false;
}

bool SeenNames::contains(std::string_view name) const
{
    uint32_t k = key(name);
    for (uint32_t slot : m_slots) {
        if (slot == 0)
            return false;
        if (slot == k)
            return true;
    }
    return false;
}

void SeenNames::assign(std::span<const uint32_t, kSlots> slots)
{
    std::copy(slots.begin(), slots.end(), m_slots.begin());
}

} // namespace quoril::persist
