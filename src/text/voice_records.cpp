// Opening, closing and filling the voice records.
#include "text/voice_records.h"

#include "base/sjis_text.h"

namespace quoril::text {

namespace {

// Collects voice names in a fixed array where m_count is the next free slot. A name goes to the
// last counted record while that is open, else to the free slot, where it waits until openAt finds
// it and counts the slot.
void appendName(std::string& field, std::string_view name)
{
    field += name;
    field = std::string(base::prefixWithin(field, VoiceRecords::kMaxName));
}

} // namespace

void VoiceRecords::clear()
{
    // Uncounted slots are reset too, as one may hold a waiting name.
    for (auto& r : m_records)
        r = VoiceRecord {};
    m_count = 0;
}

const VoiceRecord& VoiceRecords::at(int i) const
{
    static const VoiceRecord kEmpty;
    return i >= 0 && i < kMaxRecords ? m_records[i] : kEmpty;
}

void VoiceRecords::openAt(int32_t y)
{
    if (m_count >= kMaxRecords)
        return;
    VoiceRecord& r = m_records[m_count];
    r.open = 1;
    if (!r.voice1.empty()) {
        r.y = y;
        ++m_count;
    }
}

void VoiceRecords::closeLast(int32_t y, int32_t linePitch)
{
    if (m_count == 0)
        return;
    VoiceRecord& r = m_records[m_count - 1];
    r.open = 0;
    // A record opened at y 40 and closed at 90 with a pitch of 30 gets height 80. A height already
    // set is kept.
    if (r.height == 0)
        r.height = y + linePitch - r.y;
}

void VoiceRecords::addVoice(std::string_view name)
{
    VoiceRecord* r = nullptr;
    if (m_count > 0 && m_records[m_count - 1].open)
        r = &m_records[m_count - 1];
    else if (m_count < kMaxRecords)
        r = &m_records[m_count];
    if (!r)
        return;
    if (r->voice1.empty())
        appendName(r->voice1, name);
    else if (r->voice2.empty())
        appendName(r->voice2, name);
    else
        appendName(r->voice2, std::string(",").append(name));
}

void VoiceRecords::finishLast(int32_t y, int32_t linePitch)
{
    if (m_count > 0 && m_records[m_count - 1].height == 0)
        m_records[m_count - 1].height = y + linePitch - m_records[m_count - 1].y;
}

} // namespace quoril::text
