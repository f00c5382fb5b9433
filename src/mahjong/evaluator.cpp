// Decompositions, fu, closing and points of a hand, and its waits.
#include "mahjong/evaluator.h"

#include "mahjong/decomposition.h"
#include "mahjong/scoring.h"

#include <algorithm>

namespace quoril::mahjong {

namespace {

// Scores a fourteen-tile hand by trying several readings of it, and finds the kinds that complete
// thirteen tiles. evaluateHand reads the called sets once, joins them to each split of the
// concealed tiles, then gives every reading its fu, yaku and points and copies the best one into
// the record. The fu step has to run before findYaku, which may change the fu. findWaits works on
// a copy of the hand and tests kinds by adding one tile at a time to a histogram.
constexpr int kMaxDecompositions = 3;

// Fu of an open triplet: simples 2, terminals and honours 4.
int32_t tripletFu(int kind) { return isTerminalOrHonour(kind) ? 4 : 2; }

bool isWinningHandLayout(const Hand& hand)
{
    if (!checkHand(hand))
        return false;
    // checkHand lets empty positions through, so a full set of fourteen tiles has to be confirmed
    // separately.
    for (int i = 0; i < kHandSize; ++i)
        if (!isTileCode(hand.tiles[i]))
            return false;
    return true;
}

// Called sets first, one per group, in the order they were called.
void readCalledSets(const Hand& hand, Decomposition& d)
{
    int groups = hand.calledGroups();
    for (int g = 0; g < groups; ++g) {
        // Group g fills positions 3g to 3g+2. Its tiles may be in any order, so the lowest kind is
        // taken, which is the start of a chi.
        const int p = 3 * g;
        int32_t meld = hand.melds[p];
        int low = kindOf(hand.tiles[p]);
        for (int i = p + 1; i < p + 3; ++i)
            low = std::min(low, kindOf(hand.tiles[i]));
        int i = d.sets++;
        d.setKind[i] = low;
        d.status[i] = g + 1;
        if (isChiMeld(meld)) {
            d.sequence[i] = true;
            d.setFu[i] = 0;
        } else if (meld == kMeldPon) {
            d.setFu[i] = tripletFu(low);
        } else if (meld == kMeldOpenKan) {
            d.setFu[i] = 4 * tripletFu(low);
        } else {
            // The remaining code is the concealed kan. Its status of -2 replaces the call order so
            // that setConcealed still accepts it, and its fu is 16 for simples or 32 for terminals
            // and honours.
            d.status[i] = kStatusConcealedKan;
            d.setFu[i] = 8 * tripletFu(low);
        }
    }
}

// The winning tile can only lie in a concealed set: only those count for
// the wait.
bool concealedSequenceAt(const Decomposition& d, int start)
{
    for (int i = 0; i < d.sets; ++i)
        if (d.sequence[i] && d.status[i] == 0 && d.setKind[i] == start)
            return true;
    return false;
}

bool concealedTripletOf(const Decomposition& d, int kind)
{
    for (int i = 0; i < d.sets; ++i)
        if (!d.sequence[i] && d.status[i] == 0 && d.setKind[i] == kind)
            return true;
    return false;
}

// Starts from 20, 22 for tsumo or 30 for a fully concealed ron, then adds pair, wait and set fu.
// The total is left unrounded; evaluateHand rounds it after findYaku.
void setsFu(Decomposition& d, const HandRecord& r, int w)
{
    int32_t fu = 20;
    if (r.tsumo)
        fu = 22;
    else if (d.allConcealed())
        fu = 30;

    const int seat = kEast + (r.seatWind & 3);
    const int round = kEast + (r.roundWind & 3);
    d.pairFu = 0;
    if (d.pairKind == seat)
        d.pairFu += 2;
    // A pair that is both seat and round wind counts once, giving 2 fu rather than 4.
    if (d.pairKind == round && round != seat)
        d.pairFu += 2;
    if (isDragon(d.pairKind))
        d.pairFu += 2;
    fu += d.pairFu;

    // An edge wait is a 3 finishing 1-2-3, whose start is w - 2, or a 7 finishing 7-8-9, whose
    // start is w itself.
    bool edge = isSuit(w) && ((numberOf(w) == 3 && concealedSequenceAt(d, w - 2)) ||
                              (numberOf(w) == 7 && concealedSequenceAt(d, w)));
    bool closedOrSingle = (isSuit(w) && numberOf(w) >= 2 && concealedSequenceAt(d, w - 1)) || w == d.pairKind;
    if (edge || closedOrSingle || concealedTripletOf(d, w))
        fu += 2;

    // A discard that completes a triplet makes it count as open, so its fu is halved, for example
    // 8 to 4 for honours. If the tile also fits a concealed sequence or the pair, the triplet
    // stays concealed. This has to follow the wait test above, which looks for status 0. Status 99
    // still passes setConcealed, because 99 modulo 99 is 0.
    if (!r.tsumo && w != d.pairKind) {
        bool inSequence = false;
        // The starts w - 2 to w are the sequences that can contain w; the suit comparison keeps
        // out starts from a neighbouring suit.
        for (int s = w - 2; s <= w; ++s)
            inSequence = inSequence || (isSuit(s) && s <= w && concealedSequenceAt(d, s) && suitOf(s) == suitOf(w));
        if (!inSequence) {
            for (int i = 0; i < d.sets; ++i) {
                if (!d.sequence[i] && d.status[i] == 0 && d.setKind[i] == w) {
                    d.status[i] = kStatusRonTriplet;
                    d.setFu[i] /= 2;
                }
            }
        }
    }
    for (int i = 0; i < d.sets; ++i)
        fu += d.setFu[i];
    d.fu = fu;
}

HandFacts factsOf(const Hand& hand)
{
    HandFacts f;
    for (int i = 0; i < kHandSize; ++i) {
        f.kinds[i] = kindOf(hand.tiles[i]);
        // Counts positions, not groups: one kan adds three.
        f.kanPositions += isKanMeld(hand.melds[i]) ? 1 : 0;
    }
    f.winKind = f.kinds[kDrawPosition];
    return f;
}

void clearResults(HandRecord& r)
{
    r.yaku = {};
    r.yakuCount = 0;
    r.fu = 0;
    r.han = 0;
    r.score = 0;
    r.dealerShare = 0;
    r.nonDealerShare = 0;
}

} // namespace

KindCounts concealedCounts(const Hand& hand, int last)
{
    KindCounts c;
    for (int i = 0; i <= last && i < kHandSize; ++i)
        if (hand.melds[i] == kMeldConcealed && isTileCode(hand.tiles[i]))
            ++c.n[kindOf(hand.tiles[i])];
    return c;
}

int32_t evaluateHand(HandRecord& r, const Rules& rules)
{
    // Clearing first means that every early return of 0 leaves no results from an earlier
    // evaluation.
    clearResults(r);
    if (!isWinningHandLayout(r.hand))
        return 0;
    const KindCounts counts = concealedCounts(r.hand);
    const HandFacts facts = factsOf(r.hand);

    Decomposition called;
    readCalledSets(r.hand, called);

    Decomposition d[kMaxDecompositions];
    int n = 0;
    int pairs[kMaxPairCandidates];
    int candidates = pairCandidates(counts, pairs);
    for (int c = 0; c < candidates && n < kMaxDecompositions; ++c) {
        SetsSplit split;
        // Called and concealed sets must total four. With one called set, for instance, the split
        // has to yield three.
        if (!splitSets(counts, pairs[c], split) || called.sets + split.count != 4)
            continue;
        Decomposition& x = d[n++];
        x = called;
        x.pairKind = pairs[c];
        for (int s = 0; s < split.count; ++s) {
            int i = x.sets++;
            x.setKind[i] = split.kind[s];
            x.sequence[i] = split.sequence[s];
            x.status[i] = 0;
            // A concealed triplet is worth twice an open one: 4 fu for simples, 8 for terminals
            // and honours.
            x.setFu[i] = split.sequence[s] ? 0 : 2 * tripletFu(split.kind[s]);
        }
    }
    if (n == 0 && called.sets == 0 && isThirteenOrphans(counts)) {
        d[n] = {};
        d[n++].shape = kShapeThirteenOrphans;
    }
    // Added even when the tiles also split into sets, so that the points decide between the two
    // readings.
    if (n < kMaxDecompositions && candidates >= 7) {
        d[n] = {};
        d[n++].shape = kShapeSevenPairs;
    }

    for (int i = 0; i < n; ++i) {
        Decomposition& x = d[i];
        if (x.shape == kShapeSevenPairs)
            x.fu = 25;
        else if (x.shape == kShapeThirteenOrphans)
            x.fu = 30;
        else
            setsFu(x, r, facts.winKind);
        findYaku(x, r, rules, facts);
        // No yaku: no win from this reading. An open hand left at 20 fu
        // counts 30 whatever its han; a closed pinfu tsumo keeps its 20.
        if (x.yakuHan == 0)
            x.fu = -1;
        else if (x.fu == 20 && !x.allConcealed())
            x.fu = 30;
    }

    // The best reading: more points, or equal points and at least the han;
    // readings without a yaku are passed over.
    const Decomposition* best = nullptr;
    for (int i = 0; i < n; ++i) {
        Decomposition& x = d[i];
        // A reading marked -1 above has to stay at zero or below through roundFu, as the next test
        // drops it on that basis.
        x.fu = roundFu(x.fu);
        if (x.fu <= 0)
            continue;
        Points p = pointsFor(x.han, x.fu, r.dealer());
        x.ron = p.ron;
        x.dealerShare = p.dealerShare;
        x.nonDealerShare = p.nonDealerShare;
        // With equal points and equal han the later reading replaces the earlier one.
        if (!best || x.ron > best->ron || (x.ron == best->ron && x.han >= best->han))
            best = &x;
    }
    if (!best)
        return 0;
    r.yaku = best->yaku;
    r.yakuCount = best->yakuCount;
    r.fu = best->fu;
    r.han = best->han;
    r.score = best->ron;
    r.dealerShare = best->dealerShare;
    r.nonDealerShare = best->nonDealerShare;
    return r.score;
}

int32_t findWaits(HandRecord& r)
{
    r.waits.fill(-1);
    Hand hand = r.hand;
    // Position 13 is blanked in the copy, tile and meld code together, so a drawn tile there
    // cannot affect the check or the counts.
    hand.tiles[kDrawPosition] = kEmpty;
    hand.melds[kDrawPosition] = kMeldConcealed;
    if (!checkHand(hand))
        return 0;
    KindCounts counts = concealedCounts(hand, kDrawPosition - 1);
    int held = 0;
    for (int k : kAllKinds)
        held += counts.n[k];
    // Each called group stands for three tiles, kans included, so two called groups need exactly
    // seven concealed tiles.
    if (held + 3 * hand.calledGroups() != 13)
        return 0;
    int32_t n = 0;
    for (int k : kAllKinds) {
        // With all four copies already concealed in the hand, no fifth exists to win on.
        if (counts.n[k] >= 4)
            continue;
        // A kind with no tile of its own nor a neighbour within two can only
        // complete thirteen orphans.
        if (counts.n[k] == 0 && isSuit(k)) {
            bool near = false;
            for (int j = k - 2; j <= k + 2; ++j)
                near = near || (isSuit(j) && suitOf(j) == suitOf(k) && counts.n[j] > 0);
            if (!near && !isTerminal(k))
                continue;
        } else if (counts.n[k] == 0 && !isTerminalOrHonour(k)) {
            continue;
        }
        // The trial tile is taken out again below, so each kind is tested against the same
        // thirteen tiles.
        ++counts.n[k];
        if (completeShape(counts) != kIncomplete)
            r.waits[n++] = k;
        --counts.n[k];
    }
    r.waits[n] = -1;
    return n;
}

} // namespace quoril::mahjong
