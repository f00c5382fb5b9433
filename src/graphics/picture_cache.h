// The picture cache: kept copies of recently decoded pictures, most
// recently used first, bounded by a byte budget.
#pragma once

#include "graphics/page_list.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

namespace quoril::graphics {

struct PictureCacheStats {
    int32_t hitPercent = 0; // hits * 100 / lookups, 0 before the first lookup
    int32_t entries = 0;
    uint64_t bytesInUse = 0;
};

class PictureCache {
public:
    explicit PictureCache(PageList& pages) : m_pages(pages) {}
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Bytes the entries may use together; 0 keeps nothing.
    void setBudget(uint64_t bytes);
    uint64_t budget() const { return m_budget; }

    struct Entry {
        std::string name;      // base name (CP932), compared without case
        std::string extension; // with its dot
        uint64_t cost = 0;
        Page* page = nullptr;  // kept, owned by the cache
        int32_t borrowed = 0;  // handed out and not yet given back
    };

    // The entry of a base name, nullptr when there is none. Does not count.
    Entry* find(std::string_view name);
    // A lookup that counts: the entry moves to the front on a hit.
    Entry* lookup(std::string_view name);
    // Adds a kept copy of the page at the front, then trims to the budget
    // (the new entry itself may go when it alone exceeds it).
    void insert(std::string_view name, std::string_view extension, const Page& page);

    // Borrowed entries are not trimmed away; the last give-back trims.
    void pin(Entry& entry) { ++entry.borrowed; }
    // True when the page was a cache page (and is now given back).
    bool unpin(const Page* page);

    // Bytes charged for a page: stride * height plus the record overhead the
    // budget has always counted.
    static uint64_t costOf(const Page& page);

    PictureCacheStats stats() const;

private:
    void trim();

    PageList& m_pages;
    std::list<Entry> m_entries;
    uint64_t m_budget = 0;
    uint64_t m_inUse = 0;
    uint64_t m_lookups = 0;
    uint64_t m_hits = 0;
};

// Half the available memory, but 16 MiB below 32 MiB and 256 MiB above
// 512 MiB.
uint64_t pictureCacheBudget(uint64_t availableBytes);

} // namespace quoril::graphics
