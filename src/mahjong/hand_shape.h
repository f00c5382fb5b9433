// Winning shapes of a histogram of concealed tiles: thirteen orphans, seven
// pairs, and the pair-and-sets split.
#pragma once

#include "mahjong/tiles.h"

#include <cstdint>

namespace quoril::mahjong {

// Tiles per kind, indexed by kind (kinds that do not exist stay 0).
struct KindCounts {
    int8_t n[kKindSlots] = {};
};

enum ShapeKind : int32_t {
    kIncomplete = 0,
    kPairAndSets = 1,
    kSevenPairsShape = 2,
    kThirteenOrphansShape = 3,
};

inline constexpr int kMaxPairCandidates = 8;

// Kinds held twice or more, in increasing order, at most eight; returns how many.
int pairCandidates(const KindCounts& counts, int out[kMaxPairCandidates]);

bool isThirteenOrphans(const KindCounts& counts);

// The concealed sets of one reading: lowest kind and type of each.
struct SetsSplit {
    int count = 0;
    int kind[4] = {};
    bool sequence[4] = {};
};

// Removes a pair of `pairKind` and reads the rest by increasing kind: one
// of a kind starts a sequence, two start two, three make a triplet, four a
// triplet and a sequence; honours must be left in threes. False when the
// rest does not split (or needs more than four sets).
bool splitSets(const KindCounts& counts, int pairKind, SetsSplit& out);

// 3 thirteen orphans, 2 seven pairs, 1 pair and sets, 0 incomplete.
int completeShape(const KindCounts& counts);

} // namespace quoril::mahjong
