// Lookup, insertion and trimming of the picture cache.
#include "graphics/picture_cache.h"

#include "base/sjis_text.h"

namespace quoril::graphics {

// Keeps private copies of decoded pictures in a list ordered by last use and drops them from the
// back when their summed cost passes the budget. The pages live in the PageList, which must
// outlive the cache, and being kept they need a forced release. Each change that can exceed the
// budget ends in trim.
PictureCache::~PictureCache()
{
    for (Entry& e : m_entries)
        m_pages.release(e.page, true);
}

uint64_t PictureCache::costOf(const Page& page)
{
    return static_cast<uint64_t>(page.byteCount()) + (page.is8bit ? 1652 : 628);
}

uint64_t pictureCacheBudget(uint64_t availableBytes)
{
    constexpr uint64_t kMiB = 1024 * 1024;
    if (availableBytes < 32 * kMiB)
        return 16 * kMiB;
    if (availableBytes > 512 * kMiB)
        return 256 * kMiB;
    // The steps meet at the limits: 32 MiB gives 16 MiB and 512 MiB gives 256 MiB.
    return availableBytes / 2;
}

void PictureCache::setBudget(uint64_t bytes)
{
    m_budget = bytes;
    trim();
}

PictureCache::Entry* PictureCache::find(std::string_view name)
{
    for (Entry& e : m_entries)
        if (base::equalsNoCase(e.name, name))
            return &e;
    return nullptr;
}

PictureCache::Entry* PictureCache::lookup(std::string_view name)
{
    ++m_lookups;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (base::equalsNoCase(it->name, name)) {
            ++m_hits;
            m_entries.splice(m_entries.begin(), m_entries, it);
            Entry& front = m_entries.front();
            // After any earlier trim the cache is over budget only if all entries left are
            // borrowed, so this call cannot erase the front entry being returned.
            trim();
            return &front;
        }
    }
    return nullptr;
}

void PictureCache::insert(std::string_view name, std::string_view extension, const Page& page)
{
    if (m_budget == 0)
        return;
    Entry e;
    e.name = name;
    e.extension = extension;
    e.page = m_pages.duplicate(page, true);
    // The cost is stored so that trim later subtracts exactly what was added.
    e.cost = costOf(*e.page);
    m_inUse += e.cost;
    m_entries.push_front(std::move(e));
    trim();
}

bool PictureCache::unpin(const Page* page)
{
    for (Entry& e : m_entries) {
        if (e.page == page) {
            if (e.borrowed > 0)
                --e.borrowed;
            trim();
            return true;
        }
    }
    return false;
}

void PictureCache::trim()
{
    // Least recently used first; an entry that is lent out stays until it
    // is given back.
    auto it = m_entries.end();
    // One pass from the back; erase returns the following entry, so the next decrement reaches the
    // one before the erased entry.
    while (m_inUse > m_budget && it != m_entries.begin()) {
        --it;
        if (it->borrowed > 0)
            continue;
        m_inUse -= it->cost;
        m_pages.release(it->page, true);
        it = m_entries.erase(it);
    }
}

PictureCacheStats PictureCache::stats() const
{
    PictureCacheStats s;
    // Rounded down: 2 hits in 3 lookups give 66.
    s.hitPercent = m_lookups ? static_cast<int32_t>(m_hits * 100 / m_lookups) : 0;
    s.entries = static_cast<int32_t>(m_entries.size());
    s.bytesInUse = m_inUse;
    return s;
}

} // namespace quoril::graphics
