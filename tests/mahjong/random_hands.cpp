// Random complete hands and the peer's notation for them.
#include "random_hands.h"

#include <algorithm>
#include <vector>

namespace quoril::mahjong::testing {

namespace {

// Builds random complete hands and writes hands in the peer's notation. A roll picks the style,
// then kinds are drawn against a count of free copies until the hand is complete; a failed pick
// throws the attempt away and starts again. The chosen kinds then become tile codes, called sets
// at the front and the winning tile at the draw position, and a situation that suits the hand is
// rolled last. The text functions work from the finished positions alone.
enum class Style { Any, Flush, Outside, SevenPairs, Orphans };

// Holds the state of one attempt. The generator is shared by reference, so picks advance the
// caller's sequence. avail starts at zero and must be filled before the first pick.
struct Builder {
    std::mt19937& random;
    Style style;
    int flushSuit;
    int avail[kKindSlots] = {};

    // Gives 0 to n - 1; n must be positive.
    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    bool fits(int k) const
    {
        switch (style) {
        case Style::Flush:
            return isHonour(k) || suitOf(k) == flushSuit;
        case Style::Outside:
            // With the check of all three tiles in pickKind, the sequences left are 123 and 789.
            // Triplets of 2, 3, 7 or 8 can still come up.
            return isTerminalOrHonour(k) || (isSuit(k) && (numberOf(k) <= 3 || numberOf(k) >= 7));
        default:
            return true;
        }
    }
    // Returns a kind with at least need free copies, or 0, which is no kind, after 200 misses. It
    // reserves nothing: the caller must lower avail itself.
    int pickKind(int need, bool sequenceStart)
    {
        for (int tries = 0; tries < 200; ++tries) {
            int k = kAllKinds[below(34)];
            if (!fits(k) || avail[k] < need)
                continue;
            // A start of at most 7 keeps k + 2 in the same suit.
            if (sequenceStart && (!isSuit(k) || numberOf(k) > 7 || avail[k + 1] < need || avail[k + 2] < need ||
                                  !fits(k + 1) || !fits(k + 2)))
                continue;
            return k;
        }
        return 0;
    }
};

struct PlannedSet {
    int kind;
    bool sequence;
    int32_t meld; // 0 concealed, 1 chi, 4 pon, 5 open kan, -1 concealed kan
};

// The caller's used array carries the counts from call to call, so one array must serve the whole
// hand to keep its codes distinct.
int32_t takeCopy(int used[kKindSlots], int kind, bool red)
{
    // Circles 5: copies 0 and 1 are the red fives; plain ones count down
    // from 3, so a third circles 5 is red either way.
    if (kind == 15) {
        int n = used[kind]++;
        // Red gives 150, 151, 152 in turn; plain gives 153, 152, 151.
        return red ? 150 + n : 153 - n;
    }
    return kind * 10 + used[kind]++;
}

} // namespace

RandomHand randomWinningHand(std::mt19937& random)
{
    while (true) {
        RandomHand out;
        HandRecord& r = out.record;
        // Readers of the indicators stop at -1, so the places not filled below must be cleared
        // first.
        r.clearIndicators();
        int roll = static_cast<int>(random() % 100);
        // Out of 100 hands about 8 are seven pairs, 2 orphans, 20 flush, 10 outside and 60 free.
        Style style = roll < 8 ? Style::SevenPairs : roll < 10 ? Style::Orphans : roll < 30 ? Style::Flush
                    : roll < 40 ? Style::Outside : Style::Any;
        Builder b {random, style, static_cast<int>(random() % 3)};
        for (int k : kAllKinds)
            b.avail[k] = 4;

        std::vector<int> concealedKinds;
        std::vector<PlannedSet> sets;
        bool ok = true;
        if (style == Style::SevenPairs) {
            for (int i = 0; i < 7 && ok; ++i) {
                // Asking for four free copies and then taking them all keeps the seven pairs of
                // different kinds.
                int k = b.pickKind(4, false);
                ok = k != 0;
                if (ok) {
                    b.avail[k] = 0;
                    concealedKinds.insert(concealedKinds.end(), {k, k});
                }
            }
        } else if (style == Style::Orphans) {
            concealedKinds.assign(std::begin(kOrphanKinds), std::end(kOrphanKinds));
            concealedKinds.push_back(kOrphanKinds[b.below(13)]);
        } else {
            // 45 in 100 hands plan no called set, the others one to four.
            int called = b.below(100) < 45 ? 0 : 1 + b.below(4);
            for (int s = 0; s < 4 && ok; ++s) {
                int t = b.below(100);
                bool sequence = t < 55;
                bool kan = !sequence && t >= 90;
                int k = b.pickKind(sequence ? 1 : kan ? 4 : 3, sequence);
                ok = k != 0;
                if (!ok)
                    break;
                if (sequence)
                    --b.avail[k], --b.avail[k + 1], --b.avail[k + 2];
                else
                    b.avail[k] -= kan ? 4 : 3;
                int32_t meld = 0;
                // A kan gets its meld code even beyond the planned calls, so a hand with called =
                // 0 can still be open through an open kan.
                if (kan)
                    meld = b.below(100) < 60 ? kMeldOpenKan : kMeldClosedKan;
                else if (s < called)
                    meld = sequence ? 1 + b.below(3) : kMeldPon;
                sets.push_back({k, sequence, meld});
            }
            int pair = ok ? b.pickKind(2, false) : 0;
            ok = ok && pair != 0;
            if (ok) {
                b.avail[pair] -= 2;
                concealedKinds.insert(concealedKinds.end(), {pair, pair});
                std::stable_partition(sets.begin(), sets.end(), [](const PlannedSet& p) { return p.meld != 0; });
                for (const PlannedSet& p : sets) {
                    if (p.meld != 0)
                        continue;
                    if (p.sequence)
                        concealedKinds.insert(concealedKinds.end(), {p.kind, p.kind + 1, p.kind + 2});
                    else
                        concealedKinds.insert(concealedKinds.end(), {p.kind, p.kind, p.kind});
                }
            }
        }
        // An attempt that ran out of fitting kinds is dropped whole, with its record.
        if (!ok)
            continue;

        int used[kKindSlots] = {};
        bool redFives = b.below(100) < 30;
        Hand& hand = r.hand;
        hand.tiles.fill(kEmpty);
        hand.melds.fill(0);
        int p = 0;
        for (const PlannedSet& s : sets) {
            if (s.meld == 0)
                continue;
            for (int i = 0; i < 3; ++i) {
                hand.tiles[p + i] = takeCopy(used, s.sequence ? s.kind + i : s.kind, redFives);
                hand.melds[p + i] = s.meld;
            }
            if (isKanMeld(s.meld))
                takeCopy(used, s.kind, redFives); // the implied fourth tile
            p += 3;
        }
        int win = b.below(static_cast<int>(concealedKinds.size()));
        // The winning tile goes to the back and stays out of the sort, so the loop below can send
        // it to the draw position. With two called sets p starts at 6, seven tiles fill 6 to 12
        // and the eighth lands on 13.
        std::swap(concealedKinds[win], concealedKinds.back());
        std::sort(concealedKinds.begin(), concealedKinds.end() - 1);
        for (size_t i = 0; i < concealedKinds.size(); ++i) {
            int32_t code = takeCopy(used, concealedKinds[i], redFives);
            hand.tiles[i + 1 == concealedKinds.size() ? kDrawPosition : p++] = code;
        }

        bool open = false, kan = false;
        for (int i = 0; i < 12; ++i) {
            // A concealed kan does not open the hand, so riichi stays possible with it.
            open = open || (hand.melds[i] != 0 && hand.melds[i] != kMeldClosedKan);
            kan = kan || isKanMeld(hand.melds[i]);
        }
        r.tsumo = b.below(2);
        if (!open) {
            int t = b.below(100);
            r.riichi = t < 35 ? 1 : t < 40 ? 2 : 0;
            r.ippatsu = r.riichi && b.below(4) == 0;
        }
        r.seatWind = b.below(4);
        r.roundWind = b.below(4);
        // A win on the replacement tile needs both a tsumo and a kan, and it rules out the last
        // tile below.
        r.rinshan = r.tsumo && kan && b.below(100) < 40;
        r.lastTile = !r.rinshan && b.below(100) < 5;
        int indicators = 1 + b.below(3);
        for (int i = 0; i < indicators; ++i)
            r.indicators[i] = kAllKinds[b.below(34)] * 10 + b.below(4);
        out.rules.redFives = true;
        return out;
    }
}

Hand beforeTheWin(const Hand& hand)
{
    // Works on a copy; the caller's hand keeps its winning tile.
    Hand h = hand;
    h.tiles[kDrawPosition] = kEmpty;
    return h;
}

namespace {

char suitLetter(int kind) { return "mpsz"[kind / 10]; }
char digitOf(int32_t code) { return isRedFive(code) ? '0' : static_cast<char>('0' + kindOf(code) % 10); }

} // namespace

std::string peerTileText(int32_t code) { return std::string(1, suitLetter(kindOf(code))) + digitOf(code) + "+"; }

std::string peerHandText(const Hand& hand, bool withWinningTile)
{
    std::string text;
    int start = hand.concealedStart();
    for (int suit = 0; suit < 4; ++suit) {
        std::string digits;
        // Stops before the draw position, so the winning tile is not mixed into its suit but added
        // separately below.
        for (int i = start; i < kDrawPosition; ++i)
            if (isTileCode(hand.tiles[i]) && kindOf(hand.tiles[i]) / 10 == suit)
                digits += digitOf(hand.tiles[i]);
        if (!digits.empty())
            text += std::string(1, "mpsz"[suit]) + digits;
    }
    if (withWinningTile)
        text += std::string(1, suitLetter(kindOf(hand.tiles[kDrawPosition]))) + digitOf(hand.tiles[kDrawPosition]);
    for (int g = 0; g < hand.calledGroups(); ++g) {
        const int p = 3 * g;
        int32_t meld = hand.melds[p];
        text += ',';
        text += suitLetter(kindOf(hand.tiles[p]));
        int32_t codes[3] = {hand.tiles[p], hand.tiles[p + 1], hand.tiles[p + 2]};
        // Sorts by kind, not by code, and on a copy, so the hand keeps its order.
        std::sort(codes, codes + 3, [](int32_t a, int32_t b) { return kindOf(a) < kindOf(b); });
        if (isChiMeld(meld)) {
            // The dash follows the lowest tile whatever the chi code says: 3m 4m 5m becomes
            // "m3-45".
            text += digitOf(codes[0]);
            text += '-';
            text += digitOf(codes[1]);
            text += digitOf(codes[2]);
        } else {
            for (int32_t c : codes)
                text += digitOf(c);
            // The fourth tile has no position, so its digit comes from the kind: a kan of circles
            // 5 ends in 5 even when red fives precede it.
            if (isKanMeld(meld))
                text += static_cast<char>('0' + kindOf(codes[0]) % 10);
            if (meld != kMeldClosedKan)
                text += '=';
        }
    }
    return text;
}

} // namespace quoril::mahjong::testing
