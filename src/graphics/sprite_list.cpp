// The sprite list: creation at the head, release, and the priority moves.
#include "graphics/sprite_list.h"

namespace quoril::graphics {

// The raw pointer is taken before the move because the unique_ptr is empty afterwards; the handle
// table then owns the record. When the table returns 0 the function leaves before linking, so the
// list stays as it was.
Sprite* SpriteList::create()
{
    auto record = std::make_unique<Sprite>();
    Sprite* sprite = record.get();
    int32_t handle = m_table.add(std::move(record));
    if (handle == 0)
        return nullptr;
    sprite->handle = handle;
    sprite->group = handle;
    linkAtHead(sprite);
    return sprite;
}

void SpriteList::destroy(Sprite* sprite)
{
    // The links must be mended while the record can still be read, since the release ends its
    // life.
    unlink(sprite);
    m_table.release(sprite->handle);
}

void SpriteList::linkAtHead(Sprite* sprite)
{
    sprite->prev = nullptr;
    sprite->next = m_head;
    if (m_head)
        m_head->prev = sprite;
    m_head = sprite;
    if (!m_tail)
        m_tail = sprite;
}

void SpriteList::unlink(Sprite* sprite)
{
    if (sprite->prev)
        sprite->prev->next = sprite->next;
    else
        m_head = sprite->next;
    if (sprite->next)
        sprite->next->prev = sprite->prev;
    else
        m_tail = sprite->prev;
    sprite->prev = sprite->next = nullptr;
}

void SpriteList::moveToHead(Sprite* sprite)
{
    unlink(sprite);
    linkAtHead(sprite);
}

void SpriteList::moveToTail(Sprite* sprite)
{
    unlink(sprite);
    sprite->prev = m_tail;
    if (m_tail)
        m_tail->next = sprite;
    m_tail = sprite;
    if (!m_head)
        m_head = sprite;
}

void SpriteList::placeAbove(Sprite* sprite, Sprite* reference)
{
    // Unlinking comes before the reference's links are read, since the two may be neighbours. With
    // A above B, placing A above B first clears B's prev, so A becomes the head again instead of
    // pointing at itself.
    unlink(sprite);
    sprite->next = reference;
    sprite->prev = reference->prev;
    if (reference->prev)
        reference->prev->next = sprite;
    else
        m_head = sprite;
    reference->prev = sprite;
}

void SpriteList::placeBelow(Sprite* sprite, Sprite* reference)
{
    unlink(sprite);
    sprite->prev = reference;
    // Read after the unlink for the same reason: the old next could have been the sprite.
    sprite->next = reference->next;
    if (reference->next)
        reference->next->prev = sprite;
    else
        m_tail = sprite;
    reference->next = sprite;
}

} // namespace quoril::graphics
