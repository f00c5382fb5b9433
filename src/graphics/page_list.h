// The list of live pages: creation, release, the keep rules, and the
// handle check every page call starts with.
#pragma once

#include "base/handle_table.h"
#include "graphics/page.h"

#include <memory>

namespace quoril::graphics {

// Page handles carry this tag of the shared handle table, so a call that
// takes "a page or a sprite" tells them apart (sprites take another tag).
inline constexpr uint32_t kPageHandleTag = 1;

class PageList {
public:
    PageList() = default;
    // Releases every page, kept or not (the exit order).
    ~PageList();
    PageList(const PageList&) = delete;
    PageList& operator=(const PageList&) = delete;

    // A new page at the head of the list, pixels zero; an 8-bit page gets
    // the grey ramp. Sizes below 1 become 1. Memory that cannot be had is the
    // out-of-memory stop.
    Page* create(int32_t width, int32_t height, bool is8bit, bool kept = false);
    // The same without clearing the pixels, for decoders that write them all.
    Page* createUncleared(int32_t width, int32_t height, bool is8bit, bool kept = false);
    // A new page with the size, format, palette and pixels of `from` (its
    // alpha page and draw mode are not copied).
    Page* duplicate(const Page& from, bool kept = false);

    // Releases the page unless it is kept and `force` is clear; an owned
    // alpha page goes with it. Every page that showed it as its alpha page
    // loses it, so no page is left pointing at freed memory. Returns whether
    // the page was released.
    bool release(Page* page, bool force = false);
    // Releases every page that is not kept (the reset before a load).
    void releaseUnkept();
    // Marks every live page kept (the end of the global initialisation).
    void keepAll();

    // The live page of a handle, nullptr for 0 and unknown handles.
    Page* find(int32_t handle) const
    {
        const std::unique_ptr<Page>* p = m_table.find(handle);
        return p ? p->get() : nullptr;
    }
    bool isLive(int32_t handle) const { return find(handle) != nullptr; }
    bool isLive(const Page* page) const { return page && find(page->handle) == page; }

    // Newest page first; follow `next`.
    Page* head() const { return m_head; }
    size_t size() const { return m_table.size(); }

private:
    Page* allocate(int32_t width, int32_t height, bool is8bit, bool kept, bool clear);
    void unlink(Page* page);

    base::HandleTable<std::unique_ptr<Page>> m_table {kPageHandleTag};
    Page* m_head = nullptr;
};

} // namespace quoril::graphics
