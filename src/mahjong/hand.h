// A hand: 14 tile codes and 14 meld codes, with the structural check that
// every reader of script-made hands runs first.
#pragma once

#include "mahjong/tiles.h"

#include <array>
#include <cstdint>

namespace quoril::mahjong {

inline constexpr int kHandSize = 14;
// Position of the drawn tile, or the tile won on.
inline constexpr int kDrawPosition = 13;

// Called sets occupy the front in groups of three (positions 0, 3, 6, 9),
// each position of a group carrying the group's meld code; a kan is stored
// as three tiles. The concealed tiles follow.
struct Hand {
    std::array<int32_t, kHandSize> tiles {};
    std::array<int32_t, kHandSize> melds {};

    // Number of leading groups that are called sets (0..4).
    int calledGroups() const
    {
        int g = 0;
        while (g < 4 && melds[3 * g] != kMeldConcealed)
            ++g;
        return g;
    }
    // First position after the called sets.
    int concealedStart() const { return 3 * calledGroups(); }
};

enum class HandFault : uint8_t {
    None,
    BadTileCode,   // neither a tile code, 0 nor 600
    BadMeldCode,   // not -1, 0..5
    MeldMismatch,  // a group's codes or tiles do not form the set its code names
    TooManyCopies, // a kind held more than four times (a kan's implied tile counted)
};

struct HandCheck {
    HandFault fault = HandFault::None;
    int position = -1;
    explicit operator bool() const { return fault == HandFault::None; }
};

// Checks codes, groups and copies. Positions may be empty (0 or 600).
HandCheck checkHand(const Hand& hand);

// Number of positions that hold a tile.
int tileCount(const Hand& hand);

// Sorts positions from..13 by tile code, empty positions (0 and 600) last.
void sortFrom(Hand& hand, int from);

// Sorts the concealed part (after the called sets through 13).
inline void sortConcealed(Hand& hand) { sortFrom(hand, hand.concealedStart()); }

} // namespace quoril::mahjong
