// The wall the module owns: up to 150 slots of tile codes, a draw position,
// a reserved flag per slot for tiles set aside for a computer player's
// target, and per kind the counts of unreserved and of all tiles left.
#pragma once

#include "mahjong/mahjong_random.h"
#include "mahjong/tiles.h"

#include <array>
#include <cstdint>

namespace quoril::mahjong {

class Wall {
public:
    static constexpr int kSlots = 150;

    // Every tile in kind order (mode 3 without characters 2..8), shuffled
    // twice; draw position 0.
    void build(int mode, MahjongRandom& random);

    int size() const { return m_size; }
    int position() const { return m_position; }
    int remaining() const { return m_size - m_position; }
    int unreservedLeft(int kind) const { return isKind(kind) ? m_unreserved[kind] : 0; }
    int allLeft(int kind) const { return isKind(kind) ? m_all[kind] : 0; }
    // The undrawn tile at slot i (position <= i < size).
    int32_t tileAt(int i) const { return m_tiles[i]; }
    bool reservedAt(int i) const { return m_reserved[i]; }

    // The first unreserved tile at or after the draw position; when only
    // reserved tiles are left, the first of those. -1 for an empty wall.
    int32_t draw();
    // Sets aside an unreserved tile of the kind, searching from the end
    // back to the draw position. False when there is none.
    bool reserve(int kind);
    // A tile of the kind, searching from the end: reserved ones first, or
    // unreserved ones first; -1 when the wall holds none.
    int32_t drawKind(int kind, bool reservedFirst = true);
    // Puts a drawn tile back at a random undrawn slot. False when nothing
    // has been drawn or the tile is not a tile code.
    bool putBack(int32_t tile, MahjongRandom& random);

private:
    // Moves slot i to the draw position and advances.
    int32_t take(int i);

    std::array<int32_t, kSlots> m_tiles {};
    std::array<bool, kSlots> m_reserved {};
    std::array<int8_t, kKindSlots> m_unreserved {};
    std::array<int8_t, kKindSlots> m_all {};
    int m_size = 0;
    int m_position = 0;
};

} // namespace quoril::mahjong
