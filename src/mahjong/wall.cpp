// Building, drawing from and reserving in the wall.
#include "mahjong/wall.h"

#include <utility>

namespace quoril::mahjong {

// Tile codes are ten times the kind plus the copy number, so copy 3 of kind 12 is 123. Kinds
// skipped in mode 3 keep a count of 0, and slots past m_size stay -1.
void Wall::build(int mode, MahjongRandom& random)
{
    m_tiles.fill(-1);
    m_reserved.fill(false);
    m_unreserved.fill(0);
    m_all.fill(0);
    m_size = 0;
    for (int k : kAllKinds) {
        if (mode == 3 && k >= 2 && k <= 8)
            continue;
        for (int copy = 0; copy < 4; ++copy)
            m_tiles[m_size++] = k * 10 + copy;
        m_unreserved[k] = m_all[k] = 4;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < m_size; ++i)
            std::swap(m_tiles[i], m_tiles[random.below(m_size)]);
    m_position = 0;
}

int32_t Wall::take(int i)
{
    // The flag is swapped along with its tile, so the undrawn tile pushed out to slot i keeps its
    // own reservation.
    std::swap(m_tiles[i], m_tiles[m_position]);
    std::swap(m_reserved[i], m_reserved[m_position]);
    int32_t tile = m_tiles[m_position];
    int k = kindOf(tile);
    // A reserved tile already left the unreserved count in reserve(), so counting it again here
    // would take it off twice.
    if (!m_reserved[m_position])
        --m_unreserved[k];
    --m_all[k];
    m_reserved[m_position] = false;
    ++m_position;
    return tile;
}

int32_t Wall::draw()
{
    for (int i = m_position; i < m_size; ++i)
        if (!m_reserved[i])
            return take(i);
    return m_position < m_size ? take(m_position) : -1;
}

bool Wall::reserve(int kind)
{
    for (int i = m_size - 1; i >= m_position; --i) {
        if (!m_reserved[i] && kindOf(m_tiles[i]) == kind) {
            m_reserved[i] = true;
            --m_unreserved[kind];
            return true;
        }
    }
    return false;
}

int32_t Wall::drawKind(int kind, bool reservedFirst)
{
    for (int i = m_size - 1; i >= m_position; --i)
        if (m_reserved[i] == reservedFirst && kindOf(m_tiles[i]) == kind)
            return take(i);
    // The preferred state found nothing, so a tile of the kind is now taken whatever its flag.
    for (int i = m_size - 1; i >= m_position; --i)
        if (kindOf(m_tiles[i]) == kind)
            return take(i);
    return -1;
}

bool Wall::putBack(int32_t tile, MahjongRandom& random)
{
    if (m_position <= 0 || !isTileCode(tile))
        return false;
    --m_position;
    int j = m_position + random.below(m_size - m_position);
    // The freed front slot still holds a drawn tile. The undrawn tile at j moves there with its
    // flag, and the returned tile takes j, so nothing undrawn is lost. If j is the front slot
    // itself, the tile simply lands there, unreserved.
    m_tiles[m_position] = m_tiles[j];
    m_reserved[m_position] = m_reserved[j];
    m_tiles[j] = tile;
    m_reserved[j] = false;
    int k = kindOf(tile);
    ++m_unreserved[k];
    ++m_all[k];
    return true;
}

} // namespace quoril::mahjong
