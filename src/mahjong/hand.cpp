// The structural check of hands and the sort of their concealed part.
#include "mahjong/hand.h"

#include <algorithm>

namespace quoril::mahjong {

namespace {

// Checks that a hand's tiles and meld codes agree, counts its tiles and sorts its tail. checkHand
// goes from single codes to called groups to copies of each kind, returning the first fault with
// its position. Later steps rely on the earlier ones, since kinds are only read from codes already
// accepted.
bool isEmptyValue(int32_t code) { return code == kNoTile || code == kEmpty; }

// Whether the three tiles of a called group form the set its code names.
bool groupFits(const int32_t* tiles, int32_t meld)
{
    int k[3];
    for (int i = 0; i < 3; ++i) {
        if (!isTileCode(tiles[i]))
            return false;
        k[i] = kindOf(tiles[i]);
    }
    if (isChiMeld(meld)) {
        // The tiles of a chi may be stored in any order, so they are sorted before being tested as
        // a run.
        std::sort(k, k + 3);
        return isSuit(k[0]) && k[1] == k[0] + 1 && k[2] == k[0] + 2 && isSuit(k[2]);
    }
    return k[0] == k[1] && k[1] == k[2];
}

// Chi codes may differ within one group; any other code must be the same on all three tiles.
bool sameClass(int32_t a, int32_t b) { return a == b || (isChiMeld(a) && isChiMeld(b)); }

} // namespace

HandCheck checkHand(const Hand& hand)
{
    for (int i = 0; i < kHandSize; ++i) {
        if (!isEmptyValue(hand.tiles[i]) && !isTileCode(hand.tiles[i]))
            return {HandFault::BadTileCode, i};
        if (!isMeldCode(hand.melds[i]))
            return {HandFault::BadMeldCode, i};
    }
    // Called groups must fill the front of the hand without a gap, so a called group after a
    // concealed one is a fault.
    bool calledEnded = false;
    for (int g = 0; g < 4; ++g) {
        const int p = 3 * g;
        int32_t first = hand.melds[p];
        if (first == kMeldConcealed) {
            calledEnded = true;
            for (int i = p; i < p + 3; ++i)
                if (hand.melds[i] != kMeldConcealed)
                    return {HandFault::MeldMismatch, i};
            continue;
        }
        if (calledEnded)
            return {HandFault::MeldMismatch, p};
        for (int i = p + 1; i < p + 3; ++i)
            if (!sameClass(first, hand.melds[i]))
                return {HandFault::MeldMismatch, i};
        if (!groupFits(&hand.tiles[p], first))
            return {HandFault::MeldMismatch, p};
    }
    for (int i = 12; i < kHandSize; ++i)
        if (hand.melds[i] != kMeldConcealed)
            return {HandFault::MeldMismatch, i};

    int counts[kKindSlots] = {};
    for (int i = 0; i < kHandSize; ++i) {
        if (isEmptyValue(hand.tiles[i]))
            continue;
        int k = kindOf(hand.tiles[i]);
        // A kan stores three tiles for four, so its first position counts double: 2 + 1 + 1 = 4.
        // Any further copy of that kind then exceeds the limit.
        counts[k] += (i % 3 == 0 && i < 12 && isKanMeld(hand.melds[i])) ? 2 : 1;
        if (counts[k] > 4)
            return {HandFault::TooManyCopies, i};
    }
    return {};
}

int tileCount(const Hand& hand)
{
    int n = 0;
    for (int32_t t : hand.tiles)
        n += isEmptyValue(t) ? 0 : 1;
    return n;
}

// Only tiles move, not meld codes, so from should lie past the called groups. Both empty values
// share one key, just above kEmpty.
void sortFrom(Hand& hand, int from)
{
    if (from < 0 || from >= kHandSize)
        return;
    auto key = [](int32_t t) { return isEmptyValue(t) ? kEmpty + 1 : t; };
    std::sort(hand.tiles.begin() + from, hand.tiles.end(),
              [&](int32_t a, int32_t b) { return key(a) < key(b); });
}

} // namespace quoril::mahjong
