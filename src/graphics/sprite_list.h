// The list of live sprites in priority order, with their handles.
#pragma once

#include "base/handle_table.h"
#include "graphics/sprite.h"

#include <memory>

namespace quoril::graphics {

// Sprite handles carry their own tag of the shared handle table, so a call
// that takes "a page or a sprite" tells them apart.
inline constexpr uint32_t kSpriteHandleTag = 2;

// Doubly linked, the head topmost: the composition draws from the tail up.
class SpriteList {
public:
    SpriteList() = default;
    SpriteList(const SpriteList&) = delete;
    SpriteList& operator=(const SpriteList&) = delete;

    // A new zeroed sprite at the head, its own group; nullptr when no
    // handle is left.
    Sprite* create();
    // Unlinks and frees the record.
    void destroy(Sprite* sprite);

    Sprite* find(int32_t handle) const
    {
        const std::unique_ptr<Sprite>* s = m_table.find(handle);
        return s ? s->get() : nullptr;
    }

    Sprite* head() const { return m_head; }
    Sprite* tail() const { return m_tail; }
    size_t size() const { return m_table.size(); }

    void moveToHead(Sprite* sprite);
    void moveToTail(Sprite* sprite);
    // Directly above (towards the head) or below `reference`, which must
    // not be `sprite`.
    void placeAbove(Sprite* sprite, Sprite* reference);
    void placeBelow(Sprite* sprite, Sprite* reference);

private:
    void unlink(Sprite* sprite);
    void linkAtHead(Sprite* sprite);

    base::HandleTable<std::unique_ptr<Sprite>> m_table {kSpriteHandleTag};
    Sprite* m_head = nullptr;
    Sprite* m_tail = nullptr;
};

} // namespace quoril::graphics
