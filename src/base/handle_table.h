// The table behind every kind of handle that scripts see (pages, sprites,
// channels, fonts, files): integers checked against the live entries,
// never turned into pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace quoril::base {

// A handle is a positive 32-bit integer: the table's tag (bits 28..30), the
// slot's generation (bits 20..27) and the slot number plus one (bits 0..19).
// So a handle is never 0 (scripts use 0 for "none"), handles of tables with
// different tags never meet (a call that takes "a page or a sprite" can tell
// them apart), and a released handle does not find the entry that later
// takes its slot: freed slots are taken again oldest first, each time with
// the next generation, so a stale handle comes back only after its slot has
// been reused 256 times.
//
// find() is the checked lookup: nullptr for 0, for a made-up number, for a
// released handle and for another table's handle. Lookup is an index and a
// compare; adding allocates only when the table grows, and never moves the
// entries already there.
template <typename T>
class HandleTable {
public:
    static constexpr uint32_t kMaxTag = 7;
    static constexpr uint32_t kSlotBits = 20;
    static constexpr uint32_t kMaxSlots = (1u << kSlotBits) - 1;

    // `tag` 0..kMaxTag; tables whose handles may meet in one argument take
    // different tags.
    explicit HandleTable(uint32_t tag = 0) : m_tag((tag & kMaxTag) << 28) {}

    // Stores the value and returns its new handle; 0 when kMaxSlots entries
    // are live (the caller reports it like any failed creation).
    int32_t add(T value)
    {
        uint32_t slot;
        if (!m_free.empty()) {
            slot = m_free.front();
            m_free.pop_front();
        } else {
            if (m_slots.size() >= kMaxSlots)
                return 0;
            slot = static_cast<uint32_t>(m_slots.size());
            m_slots.emplace_back();
        }
        Slot& s = m_slots[slot];
        s.value.emplace(std::move(value));
        ++m_live;
        return handleOf(slot, s.generation);
    }

    // The entry stays where it is until it is released: adding others never
    // moves it.
    T* find(int32_t handle)
    {
        std::optional<uint32_t> slot = slotOf(handle);
        return slot ? &*m_slots[*slot].value : nullptr;
    }
    const T* find(int32_t handle) const { return const_cast<HandleTable*>(this)->find(handle); }
    bool contains(int32_t handle) const { return find(handle) != nullptr; }

    // Destroys the entry; false when the handle names no live entry.
    bool release(int32_t handle)
    {
        std::optional<uint32_t> slot = slotOf(handle);
        if (!slot)
            return false;
        free(*slot);
        return true;
    }

    // Releases every entry for which keep(value) is false (the game reset
    // keeps what global initialisation made).
    template <typename Keep>
    void releaseUnless(Keep keep)
    {
        for (uint32_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].value && !keep(*m_slots[i].value))
                free(i);
    }

    void clear()
    {
        releaseUnless([](const T&) { return false; });
    }

    // f(handle, value) for every live entry, in slot order.
    template <typename F>
    void forEach(F f)
    {
        for (uint32_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].value)
                f(handleOf(i, m_slots[i].generation), *m_slots[i].value);
    }

    size_t size() const { return m_live; }
    bool empty() const { return m_live == 0; }

private:
    struct Slot {
        std::optional<T> value;
        uint8_t generation = 0;
    };

    int32_t handleOf(uint32_t slot, uint8_t generation) const
    {
        return static_cast<int32_t>(m_tag | (uint32_t {generation} << kSlotBits) | (slot + 1));
    }

    std::optional<uint32_t> slotOf(int32_t handle) const
    {
        auto h = static_cast<uint32_t>(handle);
        if (handle <= 0 || (h & (kMaxTag << 28)) != m_tag || (h & kMaxSlots) == 0)
            return std::nullopt;
        uint32_t slot = (h & kMaxSlots) - 1;
        if (slot >= m_slots.size())
            return std::nullopt;
        const Slot& s = m_slots[slot];
        if (!s.value || s.generation != ((h >> kSlotBits) & 0xFF))
            return std::nullopt;
        return slot;
    }

    void free(uint32_t slot)
    {
        Slot& s = m_slots[slot];
        s.value.reset();
        ++s.generation;
        m_free.push_back(slot);
        --m_live;
    }

    uint32_t m_tag;
    std::deque<Slot> m_slots; // a deque, so entries never move
    std::deque<uint32_t> m_free;
    size_t m_live = 0;
};

} // namespace quoril::base
