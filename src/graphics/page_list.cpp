// Creation and release of pages, and the live list.
#include "graphics/page_list.h"

#include "base/out_of_memory.h"

#include <cstring>
#include <limits>
#include <vector>

namespace quoril::graphics {

void setGreyPalette(Palette& palette)
{
    for (int i = 0; i < 256; ++i) {
        auto v = static_cast<uint8_t>(i);
        palette[i] = {v, v, v, 0};
    }
}

uint32_t pixelColour(const Page& page, int32_t x, int32_t y)
{
    const uint8_t* p = page.at(x, y);
    if (page.is8bit)
        return colourOf((*page.palette)[*p]);
    return colourOf(p[0], p[1], p[2]);
}

PageList::~PageList()
{
    while (m_head)
        release(m_head, true);
}

Page* PageList::create(int32_t width, int32_t height, bool is8bit, bool kept)
{
    return allocate(width, height, is8bit, kept, true);
}

Page* PageList::createUncleared(int32_t width, int32_t height, bool is8bit, bool kept)
{
    return allocate(width, height, is8bit, kept, false);
}

Page* PageList::duplicate(const Page& from, bool kept)
{
    Page* page = allocate(from.width, from.height, from.is8bit, kept, false);
    std::memcpy(page->bits, from.bits, from.byteCount());
    if (from.is8bit)
        *page->palette = *from.palette;
    return page;
}

Page* PageList::allocate(int32_t width, int32_t height, bool is8bit, bool kept, bool clear)
{
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    int64_t stride = strideFor(width, is8bit);
    // A stride that does not fit the record, or a size the address space
    // cannot hold, can never be had: the same stop as a failed allocation.
    if (stride > std::numeric_limits<int32_t>::max() ||
        static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > std::numeric_limits<size_t>::max() / 2)
        base::outOfMemory("malloc");
    size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);

    auto page = std::make_unique<Page>();
    page->width = width;
    page->height = height;
    page->stride = static_cast<int32_t>(stride);
    page->kept = kept;
    page->is8bit = is8bit;
    // calloc hands out zeroed pages lazily, so clearing costs nothing until
    // the pixels are touched.
    void* memory = clear ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!memory)
        base::outOfMemory("malloc");
    page->memory.reset(static_cast<uint8_t*>(memory));
    page->bits = page->memory.get();
    if (is8bit) {
        page->palette = std::make_unique<Palette>();
        setGreyPalette(*page->palette);
    }
    Page* raw = page.get();
    // The table refuses only past a million live pages, which no memory holds.
    raw->handle = m_table.add(std::move(page));
    if (raw->handle == 0)
        base::outOfMemory("malloc");
    raw->next = m_head;
    if (m_head)
        m_head->prev = raw;
    m_head = raw;
    return raw;
}

void PageList::unlink(Page* page)
{
    if (page->prev)
        page->prev->next = page->next;
    else
        m_head = page->next;
    if (page->next)
        page->next->prev = page->prev;
    page->prev = page->next = nullptr;
}

bool PageList::release(Page* page, bool force)
{
    if (!isLive(page) || (page->kept && !force))
        return false;
    Page* owned = page->ownsAlpha ? page->alphaPage : nullptr;
    page->alphaPage = nullptr;
    page->ownsAlpha = false;
    for (Page* p = m_head; p; p = p->next) {
        if (p->alphaPage == page) {
            p->alphaPage = nullptr;
            p->ownsAlpha = false;
        }
    }
    unlink(page);
    m_table.release(page->handle);
    if (owned && isLive(owned))
        release(owned, force);
    return true;
}

void PageList::releaseUnkept()
{
    std::vector<int32_t> handles;
    for (Page* p = m_head; p; p = p->next)
        if (!p->kept)
            handles.push_back(p->handle);
    // Releasing one page may release its alpha page too; look each up again.
    for (int32_t h : handles)
        if (Page* p = find(h))
            release(p, false);
}

void PageList::keepAll()
{
    for (Page* p = m_head; p; p = p->next)
        p->kept = true;
}

} // namespace quoril::graphics
