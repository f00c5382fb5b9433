// Tile codes and tile kinds: kind x 10 + copy, with the classes the rules ask about.
#pragma once

#include <cstdint>

namespace quoril::mahjong {

// Kinds 1-9 characters, 11-19 circles, 21-29 bamboo, 31-34 winds
// (east, south, west, north), 35-37 dragons (white, green, red). A histogram
// indexed by kind has kKindSlots entries.
inline constexpr int kKindSlots = 40;
inline constexpr int kEast = 31;
inline constexpr int kNorth = 34;
inline constexpr int kWhite = 35;
inline constexpr int kGreen = 36;
inline constexpr int kRed = 37;

// Tile array values that are not tiles: 0 no tile, 600 an empty position
// (the drawing position between turns); empty positions sort last.
inline constexpr int32_t kNoTile = 0;
inline constexpr int32_t kEmpty = 600;
// The two red fives are copies 0 and 1 of circles 5.
inline constexpr int32_t kRedFiveA = 150;
inline constexpr int32_t kRedFiveB = 151;

// Meld codes of a hand position.
inline constexpr int32_t kMeldConcealed = 0;
inline constexpr int32_t kMeldPon = 4;
inline constexpr int32_t kMeldOpenKan = 5;
inline constexpr int32_t kMeldClosedKan = -1;

constexpr bool isKind(int k) { return (k >= 1 && k <= 29 && k % 10 != 0) || (k >= 31 && k <= 37); }
constexpr bool isSuit(int k) { return k >= 1 && k <= 29 && k % 10 != 0; }
constexpr bool isHonour(int k) { return k >= 31 && k <= 37; }
constexpr bool isWind(int k) { return k >= 31 && k <= 34; }
constexpr bool isDragon(int k) { return k >= 35 && k <= 37; }
// 1..9 for a suit kind.
constexpr int numberOf(int k) { return k % 10; }
constexpr int suitOf(int k) { return k / 10; }
constexpr bool isTerminal(int k) { return isSuit(k) && (numberOf(k) == 1 || numberOf(k) == 9); }
constexpr bool isSimple(int k) { return isSuit(k) && numberOf(k) >= 2 && numberOf(k) <= 8; }
constexpr bool isTerminalOrHonour(int k) { return isTerminal(k) || isHonour(k); }
constexpr bool isGreen(int k) { return k == 22 || k == 23 || k == 24 || k == 26 || k == 28 || k == 36; }

// Chi sets carry 1, 2 or 3 (which tile of the sequence was called); all
// three mean a chi.
constexpr bool isChiMeld(int32_t m) { return m >= 1 && m <= 3; }
constexpr bool isKanMeld(int32_t m) { return m == kMeldOpenKan || m == kMeldClosedKan; }
constexpr bool isMeldCode(int32_t m) { return m >= -1 && m <= 5; }

constexpr bool isTileCode(int32_t code) { return code >= 10 && code <= 379 && code % 10 <= 3 && isKind(code / 10); }
constexpr int kindOf(int32_t code) { return code / 10; }
constexpr bool isRedFive(int32_t code) { return code == kRedFiveA || code == kRedFiveB; }

// The kind an indicator makes dora: the next number of its suit (9 -> 1),
// the next wind, the next dragon; 0 for anything that is not a kind.
constexpr int doraSuccessor(int k)
{
    if (isSuit(k))
        return numberOf(k) == 9 ? k - 8 : k + 1;
    if (isWind(k))
        return k == kNorth ? kEast : k + 1;
    if (isDragon(k))
        return k == kRed ? kWhite : k + 1;
    return 0;
}

// The thirteen orphan kinds, in increasing order.
inline constexpr int kOrphanKinds[13] = {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37};

// Every kind in increasing order.
inline constexpr int kAllKinds[34] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18,
                                      19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37};

} // namespace quoril::mahjong
