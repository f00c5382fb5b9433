// The yaku of one decomposition, in the fixed order, and the dora.
#include "mahjong/decomposition.h"

#include <algorithm>

namespace quoril::mahjong {

namespace {

// Outside-hand class of a set's lowest kind: 2 for 1 and 9, 1 for 7 (its
// sequence holds a 9), 3 for honours, 0 otherwise.
int outsideClass(int k)
{
    if (isHonour(k))
        return 3;
    if (!isSuit(k))
        return 0;
    int n = numberOf(k);
    // Class 1 counts only for a sequence: 7-8-9 reaches a terminal, while a triplet or pair of 7s
    // does not. Callers must therefore check the set type for it.
    return n == 1 || n == 9 ? 2 : n == 7 ? 1 : 0;
}

template <typename Pred>
bool allTiles(const HandFacts& f, Pred pred, int count = kHandSize)
{
    for (int i = 0; i < count; ++i)
        if (!pred(f.kinds[i]))
            return false;
    return true;
}

// A kan fills only three positions in the hand, so it counts as three tiles here. The totals
// compared against below rely on that.
template <typename Pred>
int countTiles(const HandFacts& f, Pred pred)
{
    int n = 0;
    for (int k : f.kinds)
        n += pred(k) ? 1 : 0;
    return n;
}

// Heavenly, earthly and human hands: wins in the first go-around.
void firstTurnYaku(Decomposition& d, const HandRecord& r)
{
    if (!r.firstTurn)
        return;
    // The dealer's win on another player's tile matches none of the three branches and adds
    // nothing.
    if (r.seatWind == 0 && r.tsumo)
        d.add(Yaku::Tenhou, kYakumanHan);
    else if (r.seatWind != 0 && r.tsumo)
        d.add(Yaku::Chiihou, kYakumanHan);
    else if (r.seatWind != 0)
        d.add(Yaku::Renhou, kYakumanHan);
}

void riichiYaku(Decomposition& d, const HandRecord& r)
{
    if (r.riichi == 1)
        d.add(Yaku::Riichi, 1);
    else if (r.riichi == 2)
        d.add(Yaku::DoubleRiichi, 2);
    // Ippatsu needs a declared riichi, so a leftover flag on a hand without one adds nothing.
    if (r.riichi != 0 && r.ippatsu)
        d.add(Yaku::Ippatsu, 1);
}

// Half flush (one suit and honours) or full flush (one suit only).
void flushYaku(Decomposition& d, const HandFacts& f, bool concealed)
{
    int suit = -1;
    bool honours = false;
    for (int k : f.kinds) {
        if (isHonour(k)) {
            honours = true;
        } else if (isSuit(k)) {
            // A second suit, or a kind that is neither suit nor honour, rules out both flushes at
            // once.
            if (suit >= 0 && suitOf(k) != suit)
                return;
            suit = suitOf(k);
        } else {
            return;
        }
    }
    // No suit tile was seen, so the hand is all honours and is not a flush.
    if (suit < 0)
        return;
    if (honours)
        d.add(Yaku::HalfFlush, concealed ? 3 : 2);
    else
        d.add(Yaku::FullFlush, concealed ? 6 : 5);
}

void doraYaku(Decomposition& d, const HandRecord& r, const Rules& rules)
{
    int32_t n = countDora(r, rules);
    if (n <= 0)
        return;
    // Only the name depends on the count; the han added is n itself. Five dora and nine dora are
    // both DoraMany, worth 5 and 9.
    Yaku y = n == 1 ? Yaku::Dora : n == 2 ? Yaku::Dora2 : n == 3 ? Yaku::Dora3 : n == 4 ? Yaku::Dora4 : Yaku::DoraMany;
    d.add(y, n, true);
}

// Yakuman are tried first, and any entry ends the search, so ordinary yaku and dora are not
// stacked on them. This relies on the yaku count being zero on entry.
void sevenPairsYaku(Decomposition& d, const HandRecord& r, const Rules& rules, const HandFacts& f)
{
    firstTurnYaku(d, r);
    if (allTiles(f, isHonour, 13))
        d.add(Yaku::AllHonours, kYakumanHan);
    if (d.yakuCount > 0)
        return;
    riichiYaku(d, r);
    flushYaku(d, f, true);
    // In this shape no test for an open hand is needed, so the flush gets its concealed value and
    // all simples ignores the open rule.
    if (allTiles(f, isTerminalOrHonour))
        d.add(Yaku::AllTerminalsHonours, 2);
    d.add(Yaku::SevenPairs, 2);
    if (r.lastTile)
        d.add(Yaku::LastTile, 1);
    if (allTiles(f, isSimple))
        d.add(Yaku::AllSimples, 1);
    if (r.tsumo)
        d.add(Yaku::SelfDraw, 1);
    doraYaku(d, r, rules);
}

int tripletCount(const Decomposition& d)
{
    int n = 0;
    for (int i = 0; i < d.sets; ++i)
        n += d.sequence[i] ? 0 : 1;
    return n;
}

int concealedTripletCount(const Decomposition& d)
{
    int n = 0;
    // A status of 0 or below is taken as concealed; sequences are left out whatever their status.
    for (int i = 0; i < d.sets; ++i)
        n += !d.sequence[i] && d.status[i] <= 0 ? 1 : 0;
    return n;
}

// Lowest kind of a run of `length` triplets of consecutive kinds of one suit, or 0.
bool hasTripletRun(const Decomposition& d, int length)
{
    // Each suit triplet is tried as the low end of a run, and the result says only whether one
    // exists. With triplets of 3, 4 and 5 and length 3, starting at 3 raises n to 3 and succeeds,
    // while starting at 4 stops at 2. The isSuit test ends a run at the edge of a suit.
    for (int i = 0; i < d.sets; ++i) {
        int k = d.setKind[i];
        if (d.sequence[i] || !isSuit(k))
            continue;
        int n = 1;
        while (n < length && isSuit(k + n) && d.hasTriplet(k + n))
            ++n;
        if (n == length)
            return true;
    }
    return false;
}

// Matching yakuman accumulate, so one hand can hold several. findYaku() looks at ordinary yaku
// only when nothing was added here.
void yakumanSets(Decomposition& d, const HandRecord& r, const HandFacts& f, bool concealed)
{
    firstTurnYaku(d, r);
    if (allTiles(f, isHonour, 13))
        d.add(Yaku::AllHonours, kYakumanHan);
    if (d.hasTriplet(kWhite) && d.hasTriplet(kGreen) && d.hasTriplet(kRed))
        d.add(Yaku::BigDragons, kYakumanHan);
    if (concealedTripletCount(d) == 4) {
        // The winning tile completed the pair, so all four triplets were already held; this form
        // is worth a double yakuman.
        if (d.pairKind == f.winKind)
            d.add(Yaku::FourConcealedSingle, 2 * kYakumanHan);
        else
            d.add(Yaku::FourConcealed, kYakumanHan);
    }
    if (hasTripletRun(d, 4))
        d.add(Yaku::FourStepTriplets, kYakumanHan);
    // Each kan covers three positions, so four kans give 12.
    if (f.kanPositions == 12)
        d.add(Yaku::FourKans, kYakumanHan);
    // Four wind triplets make 12 tiles, and three triplets with a wind pair make 11. Kans do not
    // disturb these totals because they too count as three.
    int winds = countTiles(f, isWind);
    if (winds == 12)
        d.add(Yaku::BigWinds, 2 * kYakumanHan);
    else if (winds == 11)
        d.add(Yaku::LittleWinds, kYakumanHan);
    if (allTiles(f, isTerminal))
        d.add(Yaku::AllTerminals, kYakumanHan);
    if (allTiles(f, isGreen))
        d.add(Yaku::AllGreen, kYakumanHan);
    // The only match is a pair of 12 with 13-14-15 twice and 16-17-18 twice, which is two of each
    // kind from 12 to 18. It is checked on this decomposition's sets, not on the loose tiles.
    if (concealed && d.pairKind == 12) {
        int at3 = 0, at6 = 0;
        for (int i = 0; i < d.sets; ++i) {
            at3 += d.sequence[i] && d.setKind[i] == 13 ? 1 : 0;
            at6 += d.sequence[i] && d.setKind[i] == 16 ? 1 : 0;
        }
        if (at3 == 2 && at6 == 2)
            d.add(Yaku::BigWheels, kYakumanHan);
    }
    // Nine gates: one suit, at least three 1s and 9s and one of each 2..8.
    // A kan (its fourth tile only implied) cannot be part of it.
    if (concealed && f.kanPositions == 0 && isSuit(f.kinds[0])) {
        int suit = suitOf(f.kinds[0]);
        int n[10] = {};
        bool oneSuit = true;
        for (int k : f.kinds) {
            if (!isSuit(k) || suitOf(k) != suit)
                oneSuit = false;
            else
                ++n[numberOf(k)];
        }
        // Three 1s, three 9s and one each of 2 to 8 use 13 tiles, which leaves one extra tile of
        // any number in the suit.
        bool gates = oneSuit && n[1] >= 3 && n[9] >= 3;
        for (int i = 2; i <= 8 && gates; ++i)
            gates = n[i] >= 1;
        if (gates)
            d.add(Yaku::NineGates, kYakumanHan);
    }
    // Sums the numbers of a hand made only of kinds 1 to 9, whose kind equals its number.
    if (allTiles(f, [](int k) { return k >= 1 && k <= 9; })) {
        int sum = 0;
        for (int i = 0; i < kHandSize; ++i) {
            sum += f.kinds[i];
            // A kan's fourth tile has no position of its own, so it is added at the first position
            // of its meld. A kan of 9s gives 9 + 9 + 9 + 9 = 36.
            if (i < 12 && i % 3 == 0 && isKanMeld(r.hand.melds[i]))
                sum += f.kinds[i];
        }
        if (sum >= 100)
            d.add(Yaku::MillionStones, kYakumanHan);
    }
}

void windAndDragonYaku(Decomposition& d, const HandRecord& r)
{
    static constexpr Yaku kDouble[4] = {Yaku::DoubleEast, Yaku::DoubleSouth, Yaku::DoubleWest, Yaku::DoubleNorth};
    static constexpr Yaku kSingle[4] = {Yaku::East, Yaku::South, Yaku::West, Yaku::North};
    // Masking keeps both winds within 0 to 3, the range of the two tables.
    int seat = r.seatWind & 3;
    int round = r.roundWind & 3;
    // When both winds are the same, one double entry worth 2 replaces the two single ones.
    if (seat == round) {
        if (d.hasTriplet(kEast + seat))
            d.add(kDouble[seat], 2);
    } else {
        // Going from the lower wind to the higher keeps the entries in table order. With round 0
        // and seat 2, East is tested before West.
        for (int w : {std::min(seat, round), std::max(seat, round)})
            if (d.hasTriplet(kEast + w))
                d.add(kSingle[w], 1);
    }
    if (d.hasTriplet(kWhite))
        d.add(Yaku::White, 1);
    if (d.hasTriplet(kGreen))
        d.add(Yaku::Green, 1);
    if (d.hasTriplet(kRed))
        d.add(Yaku::Red, 1);
}

void ordinarySets(Decomposition& d, const HandRecord& r, const Rules& rules, const HandFacts& f, bool concealed)
{
    const int w = f.winKind;
    riichiYaku(d, r);

    bool allSequences = true;
    for (int i = 0; i < d.sets; ++i)
        allSequences = allSequences && d.sequence[i];
    // The fu is overwritten only when pinfu is granted: 20 on a self-draw, 30 otherwise. A
    // self-drawn win needs the tsumoPinfu rule.
    if (concealed && d.pairFu == 0 && allSequences && (!r.tsumo || rules.tsumoPinfu) && isSuit(w)) {
        // The winning tile must be an end of a sequence that was open on both sides. Winning on 14
        // with 14-15-16 passes, as 15-16 also waited on 17. Winning on the 7 of 7-8-9 or the 3 of
        // 1-2-3 is an edge wait, and a middle tile matches neither test.
        bool twoSided = (numberOf(w) != 7 && d.hasSequence(w)) || (numberOf(w) != 3 && d.hasSequence(w - 2));
        if (twoSided) {
            d.add(Yaku::Pinfu, 1);
            d.fu = r.tsumo ? 20 : 30;
        }
    }

    // Two dragon triplets and a dragon pair make 3 + 3 + 2 = 8.
    if (countTiles(f, isDragon) == 8)
        d.add(Yaku::LittleDragons, 2);
    flushYaku(d, f, concealed);
    if (f.kanPositions == 9)
        d.add(Yaku::ThreeKans, 2);
    for (int n = 1; n <= 9; ++n) {
        if (d.hasTriplet(n) && d.hasTriplet(10 + n) && d.hasTriplet(20 + n)) {
            d.add(Yaku::ThreeColourTriplets, 2);
            break;
        }
    }
    // A sequence is known by its lowest kind, so 7 is the last possible start. Stopping at the
    // first match keeps the yaku from being added twice.
    for (int n = 1; n <= 7; ++n) {
        if (d.hasSequence(n) && d.hasSequence(10 + n) && d.hasSequence(20 + n)) {
            d.add(Yaku::ThreeColourSequences, concealed ? 2 : 1);
            break;
        }
    }
    if (hasTripletRun(d, 3))
        d.add(Yaku::ThreeStepTriplets, 2);
    // Exactly three; four has already ended the search as a yakuman.
    if (concealedTripletCount(d) == 3)
        d.add(Yaku::ThreeConcealed, 2);
    if (concealed) {
        int doubled = 0;
        for (int i = 0; i < d.sets; ++i) {
            if (!d.sequence[i])
                continue;
            bool firstOfKind = true;
            int same = 0;
            for (int j = 0; j < d.sets; ++j) {
                if (d.sequence[j] && d.setKind[j] == d.setKind[i] && d.setConcealed(j)) {
                    // A group of equal sequences is counted only from its first member. With
                    // lowest kinds 3, 3, 16, 16, sets 0 and 2 each raise doubled while sets 1 and
                    // 3 see an earlier match, giving 2. The two-pair yaku then replaces the single
                    // one instead of adding to it.
                    firstOfKind = firstOfKind && j >= i;
                    ++same;
                }
            }
            if (firstOfKind && same == 2)
                ++doubled;
        }
        if (doubled == 1)
            d.add(Yaku::DoubleSequence, 1);
        else if (doubled >= 2)
            d.add(Yaku::TwoDoubleSequences, 3);
    }
    if (tripletCount(d) == 4)
        d.add(Yaku::AllTriplets, 2);
    for (int s = 0; s < 3; ++s) {
        if (d.hasSequence(10 * s + 1) && d.hasSequence(10 * s + 4) && d.hasSequence(10 * s + 7)) {
            d.add(Yaku::Straight, concealed ? 2 : 1);
            break;
        }
    }
    // The pair must itself be terminals or honours, so class 1, a pair of 7s, fails here.
    int pairClass = outsideClass(d.pairKind);
    bool outside = pairClass == 2 || pairClass == 3;
    bool honour = isHonour(d.pairKind);
    for (int i = 0; i < d.sets && outside; ++i) {
        int c = outsideClass(d.setKind[i]);
        outside = c == 2 || c == 3 || (c == 1 && d.sequence[i]);
        honour = honour || isHonour(d.setKind[i]);
    }
    if (outside) {
        // One honour anywhere, in the pair or a set, turns the pure form into the ordinary one,
        // which is worth a han less.
        if (honour)
            d.add(Yaku::Outside, concealed ? 2 : 1);
        else
            d.add(Yaku::PureOutside, concealed ? 3 : 2);
    }
    // Such a hand also passes the outside test, so that entry is taken out before the higher one
    // goes in. It must contain an honour, since terminals alone were a yakuman, and so PureOutside
    // cannot be present.
    if (allTiles(f, isTerminalOrHonour)) {
        d.remove(Yaku::Outside);
        d.add(Yaku::AllTerminalsHonours, 2);
    }
    if (allTiles(f, isSimple) && (rules.openTanyao || concealed))
        d.add(Yaku::AllSimples, 1);
    if (r.lastTile)
        d.add(Yaku::LastTile, 1);
    if (r.tsumo && r.rinshan)
        d.add(Yaku::AfterKan, 1);
    // Unlike AfterKan, this needs a fully concealed hand as well as a self-draw.
    if (r.tsumo && concealed)
        d.add(Yaku::SelfDraw, 1);
    windAndDragonYaku(d, r);
    doraYaku(d, r, rules);
}

} // namespace

// Each indicator is counted separately, so two that point to the same kind count its tiles twice.
// The list ends at the first -1, and other invalid codes are skipped.
int32_t countDora(const HandRecord& r, const Rules& rules)
{
    int32_t n = 0;
    for (int32_t indicator : r.indicators) {
        if (indicator == -1)
            break;
        if (!isTileCode(indicator))
            continue;
        int dora = doraSuccessor(kindOf(indicator));
        for (int i = 0; i < kHandSize; ++i) {
            int32_t t = r.hand.tiles[i];
            if (!isTileCode(t) || kindOf(t) != dora)
                continue;
            // The first position of a kan counts double to stand for its fourth tile, so a
            // matching kan gives 2 + 1 + 1 = 4.
            n += (i < 12 && i % 3 == 0 && isKanMeld(r.hand.melds[i])) ? 2 : 1;
        }
    }
    // Red fives are added on top of the indicator count, so one that an indicator also names is
    // worth two.
    if (rules.redFives)
        for (int32_t t : r.hand.tiles)
            n += isRedFive(t) ? 1 : 0;
    // The total never exceeds 13, however many indicators match.
    return std::min<int32_t>(n, 13);
}

// The shape must be settled beforehand, as it picks which yaku are tried. Thirteen orphans can
// combine only with the first-turn hands, and neither riichi nor dora is looked at for it.
void findYaku(Decomposition& d, const HandRecord& r, const Rules& rules, const HandFacts& f)
{
    if (d.shape == kShapeThirteenOrphans) {
        firstTurnYaku(d, r);
        d.add(Yaku::ThirteenOrphans, kYakumanHan);
        return;
    }
    if (d.shape == kShapeSevenPairs) {
        sevenPairsYaku(d, r, rules, f);
        return;
    }
    bool concealed = d.allConcealed();
    yakumanSets(d, r, f, concealed);
    if (d.yakuCount > 0)
        return;
    ordinarySets(d, r, rules, f, concealed);
}

} // namespace quoril::mahjong
