// Completeness of concealed tiles, read the one way the rules fix for each pair.
#include "mahjong/hand_shape.h"

namespace quoril::mahjong {

// Decides whether a histogram of concealed tiles forms a winning shape. completeShape tests
// thirteen orphans first, then collects the kinds held at least twice; seven of them make seven
// pairs, and otherwise each is offered to splitSets as the pair until one reading succeeds.
// splitSets works on its own copy of the counts, so a failed attempt leaves nothing behind for the
// next candidate.
int pairCandidates(const KindCounts& counts, int out[kMaxPairCandidates])
{
    int n = 0;
    for (int k : kAllKinds)
        if (counts.n[k] >= 2 && n < kMaxPairCandidates)
            out[n++] = k;
    return n;
}

bool isThirteenOrphans(const KindCounts& counts)
{
    int sum = 0;
    for (int k : kOrphanKinds) {
        if (counts.n[k] < 1)
            return false;
        sum += counts.n[k];
    }
    // Each orphan kind was present, so a sum of 14 means exactly one of them is doubled.
    return sum == 14;
}

bool splitSets(const KindCounts& counts, int pairKind, SetsSplit& out)
{
    int h[kKindSlots + 2];
    for (int k = 0; k < kKindSlots; ++k)
        h[k] = counts.n[k];
    h[kKindSlots] = h[kKindSlots + 1] = 0;
    h[pairKind] -= 2;
    if (h[pairKind] < 0)
        return false;
    out.count = 0;
    auto add = [&](int kind, bool sequence) {
        if (out.count >= 4)
            return false;
        out.kind[out.count] = kind;
        out.sequence[out.count] = sequence;
        ++out.count;
        if (sequence) {
            h[kind] -= 1;
            h[kind + 1] -= 1;
            h[kind + 2] -= 1;
            return h[kind + 1] >= 0 && h[kind + 2] >= 0;
        }
        h[kind] -= 3;
        return true;
    };
    // Kinds 10 and 20 hold nothing, so a sequence that would run past 9
    // drives their count negative and fails.
    for (int k = 1; k <= 29; ++k) {
        // The lowest kind left has no lower neighbour to join, so its count fixes the reading:
        // 2,2,3,3,4,4 gives two sequences from 2, while 1,1,1,2,2,2,3,3,3 is read as three
        // triplets, not three sequences.
        switch (h[k]) {
        case 0:
            break;
        case 1:
            if (!add(k, true))
                return false;
            break;
        case 2:
            if (!add(k, true) || !add(k, true))
                return false;
            break;
        case 3:
            if (!add(k, false))
                return false;
            break;
        case 4:
            if (!add(k, false) || !add(k, true))
                return false;
            break;
        default:
            return false;
        }
    }
    for (int k = 31; k <= 37; ++k) {
        if (h[k] == 3) {
            if (!add(k, false))
                return false;
        } else if (h[k] != 0) {
            return false;
        }
    }
    return true;
}

int completeShape(const KindCounts& counts)
{
    if (isThirteenOrphans(counts))
        return kThirteenOrphansShape;
    int pairs[kMaxPairCandidates];
    int n = pairCandidates(counts, pairs);
    // Tested before the split, so 1,1,2,2,3,3 style hands with seven different pairs are reported
    // as seven pairs even if they also split into sets.
    if (n >= 7)
        return kSevenPairsShape;
    SetsSplit split;
    for (int i = 0; i < n; ++i)
        if (splitSets(counts, pairs[i], split))
            return kPairAndSets;
    return kIncomplete;
}

} // namespace quoril::mahjong
