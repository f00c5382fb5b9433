// The target-hand recipes: the named recipes and the recipe of every
// character number, with their call and riichi flags.
#include "mahjong/deal_builder.h"

#include <initializer_list>

namespace quoril::mahjong {

namespace {

using C = DealBuilder::Class;

// Turns a character number into a target hand by chaining picks on the shared DealBuilder. build
// clears the workspace, decides between the character's own recipe and an everyday one, runs it,
// then fills leftover positions. A recipe normally spends fourteen positions, two on a pair and
// three on each of four groups, and leaves its call and riichi flags in the target. character
// often overwrites those flags afterwards, so the flag calls must follow the recipe. Earlier picks
// lower the counts that later ones see, so their order shapes the result.
struct Recipes {
    DealBuilder& b;
    // The same generator the builder draws from, so choices made here and picks made there consume
    // one common sequence; swapping two steps changes the hand that a given sequence yields.
    MahjongRandom& r;

    bool chance(int num, int den) { return r.chance(num, den); }
    // Chooses one of n alternatives with the given weights.
    int pick(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        // Walks the weights, taking each off x until x falls inside one. With {2, 1} the total is
        // 3: x of 0 or 1 gives index 0, and x of 2 becomes 0 after the subtraction and gives index
        // 1.
        int x = r.below(total), i = 0;
        for (int w : weights) {
            if (x < w)
                return i;
            x -= w;
            ++i;
        }
        return i - 1;
    }
    void flags(int call, int riichi)
    {
        b.target().willCall = call;
        b.target().willRiichi = riichi;
    }
    // "then c ..., r ...": 1, 0, or 1 with the chance num/den (den 0: fixed).
    void thenCall(int num, int den = 0) { b.target().willCall = den ? (chance(num, den) ? 1 : 0) : num; }
    // Draws only when den is given, and replaces whatever a recipe left: thenRiichi(1, 2) sets 1
    // half of the time, while thenRiichi(1) sets it outright without using the generator.
    void thenRiichi(int num, int den = 0) { b.target().willRiichi = den ? (chance(num, den) ? 1 : 0) : num; }
    C suitClass(int suit) { return b.suitToClass(suit); }
    int randomSuit() { return r.below(3); }
    // Steps one or two suits on and wraps round, so the result never equals x: from 2 the sums 3
    // and 4 give suits 0 and 1.
    int otherSuit(int x) { return (x + 1 + r.below(2)) % 3; }
    // "A p, else B" for one pick.
    void seqOrTriplet(C c, int num, int den)
    {
        if (chance(num, den))
            b.sequence(c);
        else
            b.triplet(c);
    }

    // Only one sequence is bound to 1-2-3 or 7-8-9; the pair and the other groups may be of any
    // kind. The count is 2 + 3 + 3 + 2 * 3 = 14.
    void outside()
    {
        b.pair(C::Any);
        b.sequence(C::Any);
        b.sequence(C::Outside);
        for (int i = 0; i < 2; ++i)
            seqOrTriplet(C::Any, 1, 2);
        flags(0, 1);
    }
    void allSimples()
    {
        b.pair(C::Simples);
        b.sequence(C::Simples);
        b.sequence(C::Simples);
        for (int i = 0; i < 2; ++i)
            seqOrTriplet(C::Simples, 1, 2);
        flags(chance(1, 3), 0);
    }
    // The call is drawn only when riichi was not, so the two are never both set: riichi comes out
    // 1/2 of the time, call 1/2 * 1/3 = 1/6, and neither 1/3.
    void riichiOrCall()
    {
        int riichi = chance(1, 2);
        flags(!riichi && chance(1, 3), riichi);
    }
    // Every pick asks for the one suit, but a pick that finds nothing there widens to any kind, so
    // the suit is a preference and not a guarantee. With three players, suit 0 means any kind from
    // the start.
    void flush(int x)
    {
        C c = suitClass(x);
        b.pair(c);
        b.triplet(c);
        b.sequence(c);
        for (int i = 0; i < 2; ++i)
            seqOrTriplet(c, 2, 3);
        riichiOrCall();
    }
    void halfFlush(int x)
    {
        C c = suitClass(x);
        b.pair(C::Honours);
        // Honours already supply the pair, so the triplet is drawn from the suit only one time in
        // three; the sequences that follow have to come from the suit, as honours form none.
        if (chance(1, 3))
            b.triplet(c);
        else
            b.triplet(C::Honours);
        b.sequence(c);
        for (int i = 0; i < 2; ++i)
            seqOrTriplet(c, 2, 3);
        riichiOrCall();
    }
    void allSequences()
    {
        b.pair(C::Any);
        for (int i = 0; i < 4; ++i)
            b.sequence(C::Any);
        flags(0, 1);
    }
    void doubleSequence()
    {
        b.pair(C::Any);
        bool done = false;
        for (int tries = 0; tries < 100 && !done; ++tries) {
            // Suit times ten plus a number from 1 to 7: suit 1 with a draw of 4 gives 15, hence
            // 15-16-17. Starts above 7 would run past the 9.
            int start = randomSuit() * 10 + 1 + r.below(7);
            // Two copies of all three kinds are checked before anything is taken, so the second
            // sequenceAt cannot fail after the first succeeded. With three players suit 0 fails
            // this test each time, and the loop simply draws again.
            if (b.has(start, 2) && b.has(start + 1, 2) && b.has(start + 2, 2)) {
                b.sequenceAt(start);
                b.sequenceAt(start);
                done = true;
            }
        }
        // The try limit ends the search even if no start fits; two free sequences then fill the
        // same six positions.
        if (!done) {
            b.sequence(C::Any);
            b.sequence(C::Any);
        }
        b.sequence(C::Any);
        b.triplet(C::Any);
        flags(0, 1);
    }
    // Each round prefers honours three times out of four and suit tiles otherwise, and turns to
    // the other group when the preferred one has nothing left. With three players, for example,
    // north is out, so a seventh honour pair is impossible and a suit pair takes its place.
    void sevenPairs()
    {
        for (int i = 0; i < 7; ++i) {
            bool suit = chance(1, 4);
            bool done = false;
            for (int pass = 0; pass < 2 && !done; ++pass) {
                int fits[34], n = 0;
                // Three copies are asked for although a pair takes two. A kind already used has 4
                // - 2 = 2 left and fails the test, which keeps the seven pairs different from each
                // other.
                for (int k : kAllKinds)
                    if (isHonour(k) != suit && b.has(k, 3) && !(b.mode() == 3 && k == kNorth))
                        fits[n++] = k;
                if (n > 0) {
                    b.pairOf(fits[r.below(n)]);
                    done = true;
                }
                suit = !suit;
            }
        }
        flags(0, 1);
    }
    // The same start in all three suits, each kind available (or not checked).
    bool threeSuitsAt(int start, bool check)
    {
        // All nine kinds are tested before the first is taken, so a false result leaves the target
        // and the counts as they were.
        if (check)
            for (int s = 0; s < 3; ++s)
                for (int k = 0; k < 3; ++k)
                    if (!b.has(s * 10 + start + k, 1))
                        return false;
        for (int s = 0; s < 3; ++s) {
            if (check) {
                b.sequenceAt(s * 10 + start);
            } else {
                // Taken without looking at what is left.
                for (int k = 0; k < 3; ++k)
                    forcePut(s * 10 + start + k, 1 + k);
            }
        }
        return true;
    }
    // Writes into the first empty position and bypasses put and its checks. takeForced must follow
    // each write: it advances the fill count, without which the next put would overwrite this
    // position. With no empty position left, nothing is written or counted.
    void forcePut(int kind, int32_t meld)
    {
        TargetHand& t = b.target();
        for (int i = 0; i < 14; ++i) {
            if (t.kinds[i] == -1) {
                t.kinds[i] = kind;
                t.melds[i] = meld;
                b.takeForced(kind);
                return;
            }
        }
    }
    void threeColour()
    {
        b.pair(C::Any);
        int starts[7], n = 0;
        // A start qualifies only if its three numbers are free in each suit: start 4 needs 4-5-6,
        // 14-15-16 and 24-25-26. This runs after the pair, so the pair's copies are already gone
        // from the counts.
        for (int st = 1; st <= 7; ++st) {
            bool ok = true;
            for (int s = 0; s < 3; ++s)
                for (int k = 0; k < 3; ++k)
                    ok = ok && b.has(s * 10 + st + k, 1);
            if (ok)
                starts[n++] = st;
        }
        // With three players the characters' sequences do not exist: two
        // sequences of any kind take their place.
        if (n > 0) {
            threeSuitsAt(starts[r.below(n)], true);
        } else {
            // Three sequences use the same nine positions that the matching set would have used,
            // so the triplet below still completes fourteen.
            b.sequence(C::Any);
            b.sequence(C::Any);
            b.sequence(C::Any);
        }
        b.triplet(C::Any);
        flags(1, 0);
    }
    void fixedThreeColour()
    {
        // Runs ahead of the other picks because it does not consult the counts; the triplet and
        // pair then choose from what it left. In a later position it could take copies that those
        // picks had already used.
        threeSuitsAt(1 + r.below(7), false);
        b.triplet(C::Any);
        b.pair(C::Any);
        flags(1, 0);
    }
    void allTriplets()
    {
        b.pair(C::Any);
        for (int i = 0; i < 4; ++i)
            b.triplet(C::Any);
        flags(1, 0);
    }
    // The dragon triplet leaves one copy of its kind, so the honour triplet must be another kind,
    // though it may be a second dragon. A pair drawn first as a dragon removes that dragon from
    // both choices.
    void honourTriplet()
    {
        b.pair(C::Any);
        b.triplet(C::Dragons);
        b.triplet(C::Honours);
        b.sequence(C::Any);
        b.sequence(C::Any);
        flags(1, 0);
    }
    // The dragon goes first, while all its copies are there; a pair of any kind drawn earlier
    // could have left just two of one dragon.
    void dragonTriplet()
    {
        b.triplet(C::Dragons);
        b.pair(C::Any);
        b.sequence(C::Any);
        b.sequence(C::Any);
        b.triplet(C::Any);
        flags(1, 1);
    }
    // 1-2-3, 4-5-6, 7-8-9 of a suit whose nine kinds are all available.
    void straightSets()
    {
        int suits[3], n = 0;
        for (int s = 0; s < 3; ++s) {
            bool ok = true;
            for (int k = 1; k <= 9; ++k)
                ok = ok && b.has(s * 10 + k, 1);
            if (ok)
                suits[n++] = s;
        }
        // Returning here still uses nine positions, so callers need not know whether a straight
        // was found.
        if (n == 0) {
            for (int i = 0; i < 3; ++i)
                b.sequence(C::Any);
            return;
        }
        int s = suits[r.below(n)];
        // Cannot fail for lack of tiles, because one copy of each of the nine kinds was confirmed
        // and the three sequences share no kind.
        for (int st : {1, 4, 7})
            b.sequenceAt(s * 10 + st);
    }
    void straight()
    {
        b.pair(C::Any);
        straightSets();
        b.triplet(C::Any);
        flags(1, 0);
    }
    // One dragon gives the pair and the other two give triplets, which makes eight positions; a
    // triplet and a sequence add the last six. x matters only when withSuit is set.
    void smallDragons(bool withSuit, int x)
    {
        // Relies on the three dragons having consecutive numbers that start at kWhite and end at
        // kRed, as the loop below does.
        int pairDragon = kWhite + r.below(3);
        if (!b.pairOf(pairDragon))
            b.pair(C::Any);
        for (int d = kWhite; d <= kRed; ++d)
            if (d != pairDragon && !b.tripletOf(d))
                b.triplet(C::Any);
        C c = withSuit ? suitClass(x) : C::Any;
        b.triplet(c);
        b.sequence(c);
        flags(1, 0);
    }
    // One of each of the thirteen orphan kinds and a second copy of one of them fill all fourteen
    // positions, so no other pick may come before this one. All carry meld code 0, since nothing
    // here is a planned group.
    void thirteenOrphans()
    {
        for (int k : kOrphanKinds)
            if (b.has(k, 1))
                forcePut(k, 0);
        int extra = kOrphanKinds[r.below(13)];
        forcePut(extra, 0);
        flags(0, 1);
    }
    bool orphansAvailable(int extra)
    {
        // The kind that is to be doubled needs two copies, the rest one. It only looks; the caller
        // takes the tiles with forcePut, which does not check for itself.
        for (int k : kOrphanKinds)
            if (!b.has(k, k == extra ? 2 : 1))
                return false;
        return true;
    }
    // A pair, then a triplet, of kinds from a list (each a pick any when none is left).
    void pairAndTripletFrom(std::initializer_list<int> kinds, int triplets)
    {
        // Draws one listed kind with enough copies, or returns 0 for none, so 0 must not be in a
        // list. A list may hold at most 40 entries, the size of fits.
        auto from = [&](int need) {
            int fits[40], n = 0;
            for (int k : kinds)
                if (b.has(k, need) && !(b.mode() == 3 && k == kNorth))
                    fits[n++] = k;
            return n ? fits[r.below(n)] : 0;
        };
        // Once the pair is taken its kind has at most two copies left, so the triplet draws, which
        // ask for three, cannot land on it again.
        int p = from(2);
        if (!p || !b.pairOf(p))
            b.pair(C::Any);
        for (int i = 0; i < triplets; ++i) {
            int t = from(3);
            if (!t || !b.tripletOf(t))
                b.triplet(C::Any);
        }
    }
    void pairOrAny(int kind)
    {
        if (!b.pairOf(kind))
            b.pair(C::Any);
    }
    void tripletOrAny(int kind)
    {
        if (!b.tripletOf(kind))
            b.triplet(C::Any);
    }
    void simplesSequences()
    {
        b.pair(C::Simples);
        for (int i = 0; i < 4; ++i)
            b.sequence(C::Simples);
    }
    // Leaves 12 - 3n positions open: with n = 3 the caller still owes one group, with n = 4 the
    // hand is full. The flags stay untouched, so the caller sets them.
    void outsideSequences(int n)
    {
        b.pair(C::TerminalsOrHonours);
        for (int i = 0; i < n; ++i)
            b.sequence(C::Outside);
    }
    // One of the four everyday recipes.
    void everyday(bool allSeq)
    {
        switch (r.below(4)) {
        case 0:
            honourTriplet();
            break;
        case 1:
            if (allSeq)
                allSequences();
            else
                threeColour();
            break;
        case 2:
            outside();
            break;
        default:
            doubleSequence();
            break;
        }
    }
    // Whichever recipe is drawn, its own flags are replaced: a half flush that chose riichi still
    // ends with call 1 and riichi 0.
    void character91()
    {
        oneOf({{1, &Recipes::honourTriplet}, {1, &Recipes::halfFlushAny}, {1, &Recipes::allTriplets}});
        thenCall(1);
        thenRiichi(0);
    }
    void as45(bool doubleInsteadOfFixed)
    {
        // The weights add up to 7, so outside and all simples come up 2/7 of the time each and the
        // other three 1/7 each.
        switch (pick({1, 2, 2, 1, 1})) {
        case 0:
            dragonTriplet();
            break;
        case 1:
            outside();
            break;
        case 2:
            allSimples();
            break;
        case 3:
            halfFlush(randomSuit());
            break;
        default:
            if (doubleInsteadOfFixed)
                doubleSequence();
            else
                fixedThreeColour();
            break;
        }
    }
    void as56()
    {
        oneOf({{1, &Recipes::honourTriplet}, {1, &Recipes::allSequences}, {1, &Recipes::outside}, {1, &Recipes::doubleSequence}, {1, &Recipes::threeColour}});
    }
    // Sets no flags, so they keep the zeros from begin until the caller writes them.
    void as69()
    {
        b.pair(C::Any);
        if (!b.tripletOf(kWhite))
            b.triplet(C::Any);
        for (int i = 0; i < 3; ++i)
            b.sequence(C::Any);
    }
    void as73()
    {
        oneOf({{1, &Recipes::allSequences}, {1, &Recipes::doubleSequence}, {1, &Recipes::allTriplets}, {1, &Recipes::allSimples}});
    }
    // Two positions for the pair, nine for the outside sequences and three for the honours triplet
    // make fourteen.
    void as10()
    {
        outsideSequences(3);
        b.triplet(C::Honours);
        thenCall(1);
        thenRiichi(0);
    }
    void as5()
    {
        // Outside in two cases of three, otherwise a half flush in suit 1, the circles.
        if (pick({2, 1}) == 0)
            outside();
        else
            halfFlush(1);
    }
    // One of several recipes, each with its weight.
    struct Choice {
        int weight;
        // A member function pointer without parameters, so recipes that need a suit enter the list
        // through a wrapper such as halfFlushAny, which draws the suit only when it is chosen.
        void (Recipes::*recipe)();
    };
    void oneOf(std::initializer_list<Choice> choices)
    {
        int total = 0;
        for (const Choice& c : choices)
            total += c.weight;
        int x = r.below(total);
        for (const Choice& c : choices) {
            // The weights are consumed as in pick: with 1, 2, 2, 1 the total is 6, and x = 3
            // becomes 2 after the first entry and 0 after the second, which selects the third.
            if (x < c.weight) {
                (this->*c.recipe)();
                return;
            }
            x -= c.weight;
        }
    }
    void halfFlushAny() { halfFlush(randomSuit()); }
    void flushAny() { flush(randomSuit()); }

    void character(int n);
};

// Maps each number to its recipe. Where a case has no thenCall or thenRiichi, the flags the recipe
// set itself remain in force; where it has them, they win because they run last.
void Recipes::character(int n)
{
    switch (n) {
    case 1:
    case 4:
        outside();
        break;
    case 2:
        honourTriplet();
        break;
    case 3:
        threeColour();
        break;
    case 5:
        as5();
        break;
    case 6:
        sevenPairs();
        break;
    case 7:
        allTriplets();
        break;
    case 8:
        // The same picks as allSequences, written out because this character neither calls nor
        // declares riichi.
        b.pair(C::Any);
        for (int i = 0; i < 4; ++i)
            b.sequence(C::Any);
        thenCall(0), thenRiichi(0);
        break;
    case 9:
        simplesSequences();
        thenCall(1), thenRiichi(0);
        break;
    case 10:
        as10();
        break;
    case 11:
        simplesSequences();
        thenCall(0), thenRiichi(1);
        break;
    case 12:
        if (chance(1, 2)) {
            allTriplets();
        } else {
            b.pair(C::Any);
            for (int i = 0; i < 3; ++i)
                b.triplet(C::Any);
            b.sequence(C::Any);
            thenCall(1), thenRiichi(0);
        }
        break;
    case 13:
        halfFlushAny();
        break;
    case 14: {
        b.pair(C::Any);
        int start = chance(1, 2) ? 1 : 7;
        bool inward = chance(1, 4);
        for (int s = 0; s < 3; ++s) {
            int st = s * 10 + start;
            // Shifts the middle suit one step towards the centre: start 1 gives 1-2-3, 12-13-14,
            // 21-22-23, and start 7 gives 7-8-9, 16-17-18, 27-28-29.
            if (s == 1 && inward)
                st += start == 1 ? 1 : -1;
            // With three players the characters' sequence cannot be met.
            if (!b.sequenceAt(st))
                b.sequence(C::Any);
        }
        b.triplet(C::Honours);
        thenCall(1), thenRiichi(0);
        break;
    }
    case 15:
        oneOf({{1, &Recipes::allSimples}, {1, &Recipes::outside}, {1, &Recipes::doubleSequence}});
        // Only the call is overridden, so riichi stays as the drawn recipe left it: 1 after
        // outside or doubleSequence, 0 after allSimples.
        thenCall(0);
        break;
    case 16:
        straight();
        break;
    case 17:
        if (chance(1, 2))
            doubleSequence();
        else
            fixedThreeColour();
        break;
    case 18:
        if (pick({2, 1}) == 0) {
            outsideSequences(4);
            thenCall(1), thenRiichi(0);
        } else {
            flushAny();
        }
        break;
    case 19: {
        // Two different suits: x carries the pair and the triplet, y the three sequences. With
        // three players, a suit that comes out as characters allows any kind instead.
        int x = randomSuit(), y = otherSuit(x);
        b.pair(suitClass(x));
        for (int i = 0; i < 3; ++i)
            b.sequence(suitClass(y));
        b.triplet(suitClass(x));
        thenCall(0), thenRiichi(1);
        break;
    }
    case 20:
    case 24:
    case 33:
    case 41:
        oneOf({{1, &Recipes::outside}, {1, &Recipes::allSimples}, {1, &Recipes::halfFlushAny}});
        break;
    case 21:
        // A dragon triplet, a pair and two free triplets make eleven positions; the draw below
        // only decides what kind of group takes the last three.
        b.triplet(C::Dragons);
        b.pair(C::Any);
        b.triplet(C::Any);
        b.triplet(C::Any);
        switch (r.below(3)) {
        case 0:
            b.triplet(C::Any);
            break;
        case 1:
            b.sequence(C::Any);
            break;
        default:
            b.triplet(C::Honours);
            break;
        }
        thenCall(1), thenRiichi(0);
        break;
    case 22:
        fixedThreeColour();
        break;
    case 23:
        if (chance(1, 2))
            flush(0);
        else
            halfFlush(0);
        break;
    case 25:
    case 32:
        if (chance(1, 2))
            outside();
        else
            allSimples();
        break;
    case 26:
    case 28:
    case 37:
        if (chance(1, 2))
            allSimples();
        else
            halfFlushAny();
        thenCall(1), thenRiichi(1, 2);
        break;
    case 27:
        thirteenOrphans();
        break;
    case 29:
        pairAndTripletFrom({11, 12, 13, 14, 16, 17, 18, 21, 22, 23, 24, 26, 28, 31, 32, 33, 34, 35, 36}, 2);
        for (int i = 0; i < 2; ++i) {
            int starts[] = {11, 12, 13, 14, 16, 21, 22, 23, 24, 25, 26};
            // fits is as long as starts, so both must grow together when a start is added.
            int fits[11], n = 0;
            for (int st : starts)
                if (b.has(st, 1) && b.has(st + 1, 1) && b.has(st + 2, 1))
                    fits[n++] = st;
            // The test for n == 0 has to come first, as it keeps the draw from being asked to
            // choose among no entries.
            if (n == 0 || !b.sequenceAt(fits[r.below(n)]))
                b.sequence(C::Any);
        }
        thenCall(0), thenRiichi(0);
        break;
    case 30: {
        int x = randomSuit(), y = otherSuit(x);
        // Pair in one suit, sequences in another and two honour triplets between them; y is drawn
        // so that it always differs from x.
        b.pair(suitClass(x));
        b.triplet(C::Honours);
        b.triplet(C::Honours);
        b.sequence(suitClass(y));
        b.sequence(suitClass(y));
        thenCall(0), thenRiichi(0);
        break;
    }
    case 31:
    case 79:
        halfFlushAny();
        thenCall(1), thenRiichi(0);
        break;
    case 34:
        oneOf({{1, &Recipes::flushAny}, {1, &Recipes::allSimples}, {1, &Recipes::halfFlushAny}});
        thenCall(0), thenRiichi(0);
        break;
    case 35:
        oneOf({{1, &Recipes::outside}, {1, &Recipes::allSimples}, {1, &Recipes::halfFlushAny}});
        thenCall(0), thenRiichi(0);
        break;
    case 36:
        b.pair(C::Any);
        for (int i = 0; i < 3; ++i)
            b.triplet(C::Any);
        seqOrTriplet(C::Any, 1, 2);
        thenCall(0), thenRiichi(1);
        break;
    case 38:
        oneOf({{1, &Recipes::outside}, {1, &Recipes::allSimples}, {1, &Recipes::halfFlushAny}});
        thenCall(0), thenRiichi(1);
        break;
    case 39:
        switch (r.below(3)) {
        case 0:
            thirteenOrphans();
            break;
        case 1:
            b.pair(C::Any);
            // The pair was drawn first and may have been a dragon, which leaves two copies;
            // tripletOrAny then puts some other triplet in its place instead of leaving a gap.
            for (int d = kWhite; d <= kRed; ++d)
                tripletOrAny(d);
            b.triplet(C::Any);
            thenCall(1), thenRiichi(0);
            break;
        default:
            allTriplets();
            thenCall(0), thenRiichi(0);
            break;
        }
        break;
    case 40:
        switch (r.below(3)) {
        case 0:
            doubleSequence();
            break;
        case 1:
            simplesSequences();
            thenCall(0), thenRiichi(0);
            break;
        default:
            fixedThreeColour();
            break;
        }
        break;
    case 42:
        if (chance(1, 2))
            allTriplets();
        else
            sevenPairs();
        break;
    case 43:
        b.pair(C::Simples);
        for (int i = 0; i < 4; ++i)
            b.triplet(C::Simples);
        thenCall(1), thenRiichi(0);
        break;
    case 44:
        oneOf({{1, &Recipes::flushAny}, {2, &Recipes::outside}, {2, &Recipes::allSimples}, {1, &Recipes::halfFlushAny}});
        break;
    case 45:
    case 52:
        as45(false);
        break;
    case 46:
        as45(true);
        break;
    case 47:
        // The nine straight tiles come first here, then two for the pair and three for the
        // honours, which gives fourteen. straightSets sets no flags.
        straightSets();
        b.pair(C::Any);
        b.triplet(C::Honours);
        thenCall(0), thenRiichi(0);
        break;
    case 48:
        if (chance(1, 2))
            flush(1);
        else
            halfFlush(1);
        break;
    case 49:
        outside();
        thenCall(1), thenRiichi(0);
        break;
    case 50:
    case 57:
        halfFlush(2);
        thenCall(1), thenRiichi(0);
        break;
    case 51:
        b.pair(C::Any);
        b.sequence(C::Any);
        b.sequence(C::Any);
        b.triplet(C::Dragons);
        b.triplet(C::Dragons);
        thenCall(1), thenRiichi(0);
        break;
    case 53:
    case 55:
    case 61: {
        // A pair any and a triplet of the named kind, or the other way round.
        auto named = [&](int need) {
            if (n == 55)
                return kWhite;
            if (n == 61)
                return 11;
            int fits[3], m = 0;
            for (int k : {7, 17, 27})
                if (b.has(k, need))
                    fits[m++] = k;
            return m ? fits[r.below(m)] : 0;
        };
        // A coin decides whether the named kind forms the triplet or the pair. In the first branch
        // the pair of any kind may take two copies of it, and the triplet then falls back to any
        // kind.
        if (chance(1, 2)) {
            b.pair(C::Any);
            int k = named(3);
            if (!k || !b.tripletOf(k))
                b.triplet(C::Any);
        } else {
            int k = named(2);
            if (!k || !b.pairOf(k))
                b.pair(C::Any);
            b.triplet(C::Any);
        }
        b.sequence(C::Any);
        b.sequence(C::Any);
        b.triplet(C::Any);
        thenCall(1), thenRiichi(1);
        break;
    }
    case 54:
        everyday(true);
        break;
    case 56:
    case 60:
        as56();
        break;
    case 58:
    case 70:
        if (chance(1, 2)) {
            threeColour();
        } else {
            simplesSequences();
            thenCall(0), thenRiichi(1);
        }
        break;
    case 59: {
        int extra = kOrphanKinds[r.below(13)];
        // Availability is asked before forcePut, which would otherwise take the kinds regardless
        // of what is left.
        if (orphansAvailable(extra)) {
            for (int k : kOrphanKinds)
                forcePut(k, 0);
            forcePut(extra, 0);
            thenCall(0), thenRiichi(0);
        } else {
            character91();
        }
        break;
    }
    case 62:
    case 64:
    case 65:
        as56();
        thenCall(0), thenRiichi(1);
        break;
    case 63:
        // The pair comes from the list and so does one triplet; two sequences and a free triplet
        // bring the eight positions... up to fourteen.
        pairAndTripletFrom({1, 8, 11, 18, 21, 28, kWhite}, 1);
        b.sequence(C::Any);
        b.sequence(C::Any);
        b.triplet(C::Any);
        thenCall(1), thenRiichi(1);
        break;
    case 66:
        straight();
        thenCall(1), thenRiichi(1);
        break;
    case 67:
        // Two separate draws, which may agree. If both give 15, the pair leaves two copies, the
        // triplet of 15 fails and any triplet is taken.
        pairOrAny(chance(1, 2) ? 15 : kRed);
        tripletOrAny(chance(1, 2) ? 15 : kRed);
        b.sequence(C::Any);
        b.sequence(C::Any);
        b.triplet(C::Any);
        thenCall(1), thenRiichi(1);
        break;
    case 68:
        oneOf({{2, &Recipes::halfFlushAny}, {1, &Recipes::allSequences}, {1, &Recipes::doubleSequence}, {1, &Recipes::threeColour}});
        break;
    case 69:
        as69();
        thenCall(1), thenRiichi(0);
        break;
    case 71:
    case 75:
        if (chance(1, 4))
            doubleSequence();
        else
            sevenPairs();
        // Both recipes already end with these flags, so here the call only fixes them whatever the
        // recipes do.
        thenCall(0), thenRiichi(1);
        break;
    case 72:
        oneOf({{1, &Recipes::allSequences}, {1, &Recipes::doubleSequence}, {1, &Recipes::fixedThreeColour}, {1, &Recipes::allSimples}});
        thenCall(0), thenRiichi(1);
        break;
    case 73:
        as73();
        thenCall(0), thenRiichi(1);
        break;
    case 74:
        oneOf({{1, &Recipes::allSequences}, {1, &Recipes::doubleSequence}, {1, &Recipes::dragonTriplet}, {1, &Recipes::allSimples}});
        thenCall(0), thenRiichi(0);
        break;
    case 76:
        // The same hand as character 69 with the flags reversed: no call, but riichi.
        as69();
        thenCall(0), thenRiichi(1);
        break;
    case 77:
        if (chance(1, 4))
            sevenPairs();
        else
            allTriplets();
        thenCall(1), thenRiichi(0);
        break;
    case 78:
        if (chance(1, 2)) {
            as5();
            thenCall(0), thenRiichi(1);
        } else {
            // Keeps the flags of honourTriplet, call 1 and riichi 0, the opposite of the branch
            // above.
            honourTriplet();
        }
        break;
    case 80:
        if (chance(1, 2))
            allSequences();
        else
            allSimples();
        thenCall(0), thenRiichi(1);
        break;
    case 81:
    case 99:
        allSimples();
        thenCall(1), thenRiichi(0);
        break;
    case 82:
        if (chance(1, 2))
            allSequences();
        else
            allSimples();
        thenCall(1, 2), thenRiichi(0);
        break;
    case 83:
        as73();
        thenCall(1), thenRiichi(0);
        break;
    case 84:
        if (chance(1, 2))
            halfFlushAny();
        else
            allTriplets();
        thenCall(0), thenRiichi(1);
        break;
    case 85:
        oneOf({{1, &Recipes::honourTriplet}, {1, &Recipes::allSequences}, {1, &Recipes::allSimples}});
        thenCall(1), thenRiichi(0);
        break;
    case 86:
    case 103:
    case 105:
    case 106:
        oneOf({{2, &Recipes::allSequences}, {1, &Recipes::allSimples}, {1, &Recipes::threeColour}, {1, &Recipes::outside}, {1, &Recipes::doubleSequence}});
        thenCall(1, 3), thenRiichi(1, 2);
        break;
    case 87:
        oneOf({{1, &Recipes::allSequences}, {1, &Recipes::allSimples}, {1, &Recipes::outside}, {1, &Recipes::dragonTriplet}});
        thenCall(0), thenRiichi(1);
        break;
    case 88:
        oneOf({{1, &Recipes::dragonTriplet}, {1, &Recipes::allSimples}, {1, &Recipes::allSequences}});
        thenCall(1), thenRiichi(0);
        break;
    case 89:
        // The one place that asks for the priority order: the first player gets a flush or the
        // small dragons, the others an ordinary hand.
        if (b.firstInOrder()) {
            if (chance(1, 2)) {
                flushAny();
                thenCall(0), thenRiichi(0);
            } else {
                // No flag calls follow, so call 1 and riichi 0 from smallDragons stand.
                smallDragons(true, randomSuit());
            }
        } else {
            if (chance(1, 2))
                allSequences();
            else
                allSimples();
            thenCall(1, 2), thenRiichi(0);
        }
        break;
    case 90:
        oneOf({{1, &Recipes::dragonTriplet}, {1, &Recipes::allSimples}, {1, &Recipes::allSequences}});
        break;
    case 91:
    case 94:
        character91();
        break;
    case 92:
        switch (r.below(3)) {
        // Two positions for the pair, three for the fixed outside sequence and nine for the three
        // drawn groups. None of the branches needs flags of its own, as the calls after the switch
        // set both.
        case 0:
            b.pair(C::TerminalsOrHonours);
            b.sequence(C::Outside);
            for (int i = 0; i < 3; ++i) {
                if (chance(1, 2))
                    b.sequence(C::Outside);
                else
                    b.triplet(C::TerminalsOrHonours);
            }
            break;
        case 1:
            honourTriplet();
            break;
        default:
            b.pair(C::Honours);
            b.triplet(C::Honours);
            b.triplet(C::Honours);
            b.sequence(C::Any);
            b.sequence(C::Any);
            break;
        }
        thenCall(1, 2), thenRiichi(1, 2);
        break;
    case 93: {
        auto southOrNorth = [&](int need) {
            // Flips between kind 32 and north up to nine times and takes the first with enough
            // copies. With three players north is refused each time, so 0 comes back only if all
            // nine flips miss. The limit also ends the loop when neither kind can serve.
            for (int tries = 0; tries < 9; ++tries) {
                int k = chance(1, 2) ? 32 : kNorth;
                if (b.has(k, need) && !(b.mode() == 3 && k == kNorth))
                    return k;
            }
            return 0;
        };
        int p = southOrNorth(2);
        if (!p || !b.pairOf(p))
            b.pair(C::Any);
        // The kind that gave the pair has two copies left, so a triplet here has to be the other
        // of the two.
        int t = southOrNorth(3);
        if (!t || !b.tripletOf(t))
            b.triplet(C::Any);
        for (int i = 0; i < 3; ++i)
            seqOrTriplet(C::Any, 1, 2);
        thenCall(1), thenRiichi(1, 2);
        break;
    }
    case 95:
        oneOf({{1, &Recipes::outside}, {1, &Recipes::halfFlushAny}, {1, &Recipes::allTriplets}});
        thenCall(1, 2), thenRiichi(1, 2);
        break;
    case 96:
        if (chance(1, 2))
            sevenPairs();
        else
            allTriplets();
        thenCall(1, 2), thenRiichi(1);
        break;
    case 97: {
        bool all = true;
        // True only if a straight in suit 0 can be laid whole. With three players 2 to 8 have no
        // copies, so the other branch runs.
        for (int k = 1; k <= 9; ++k)
            all = all && b.has(k, 1);
        if (all) {
            for (int st : {1, 4, 7})
                b.sequenceAt(st);
            seqOrTriplet(C::Any, 1, 2);
            b.pair(C::Any);
            thenCall(1, 2), thenRiichi(0);
        } else {
            oneOf({{1, &Recipes::outside}, {1, &Recipes::halfFlushAny}, {1, &Recipes::allTriplets}});
            thenCall(1, 2), thenRiichi(1, 2);
        }
        break;
    }
    case 98:
        allSequences();
        // Riichi has to be drawn before the call, because the next line reads it: a call is
        // possible only without riichi, so it comes out 1/2 * 1/2 = 1/4 of the time.
        thenRiichi(1, 2);
        thenCall(b.target().willRiichi ? 0 : chance(1, 2));
        break;
    case 100:
        switch (r.below(3)) {
        case 0:
            // The pair leaves two copies of its dragon, so the dragon triplet is bound to be a
            // different one.
            b.pair(C::Dragons);
            b.triplet(C::Dragons);
            b.sequence(C::Any);
            b.sequence(C::Any);
            seqOrTriplet(C::Any, 1, 2);
            thenCall(1, 2), thenRiichi(1, 2);
            break;
        case 1:
            b.pair(C::Any);
            b.triplet(C::Dragons);
            b.triplet(C::Dragons);
            b.sequence(C::Any);
            seqOrTriplet(C::Any, 1, 2);
            thenCall(1, 2), thenRiichi(1, 2);
            break;
        default:
            smallDragons(false, 0);
            break;
        }
        break;
    case 101:
        if (chance(1, 2))
            halfFlushAny();
        else
            flushAny();
        thenCall(1, 2), thenRiichi(1, 2);
        break;
    case 102:
        // Made again until it holds no white dragon (a bounded number of times).
        for (int tries = 0; tries < 200; ++tries) {
            // Gives the rejected tiles back and empties the target; without it the next attempt
            // would find no free position. The first pass starts on a clean workspace and needs
            // none.
            if (tries > 0)
                b.reset();
            character91();
            bool white = false;
            for (int32_t k : b.target().kinds)
                white = white || k == kWhite;
            // Leaves at the first hand without kWhite. If all 200 attempts contain it, the last
            // one is kept.
            if (!white)
                break;
        }
        break;
    case 104:
        // Weights 1, 1 and 2 make the last branch as likely as the other two together.
        switch (pick({1, 1, 2})) {
        case 0:
            as10();
            break;
        case 1:
            b.triplet(C::Dragons);
            b.pair(C::TerminalsOrHonours);
            b.sequence(C::Outside);
            b.sequence(C::Outside);
            b.triplet(C::Honours);
            thenCall(1), thenRiichi(1);
            break;
        default: {
            b.pair(C::Honours);
            b.triplet(C::Honours);
            bool lowTwice = chance(1, 2);
            bool done = false;
            for (int tries = 0; tries < 100 && !done; ++tries) {
                int s = randomSuit() * 10;
                // Splits three sequences of one suit between 1-2-3 and 7-8-9: two low and one
                // high, or one low and two high.
                int low = lowTwice ? 2 : 1, high = lowTwice ? 1 : 2;
                bool ok = true;
                // Checks all six kinds before any is taken. For suit 1 with low twice, 11, 12 and
                // 13 need two copies and 17, 18 and 19 need one.
                for (int k = 1; k <= 3; ++k)
                    ok = ok && b.has(s + k, low) && b.has(s + 6 + k, high);
                if (!ok)
                    continue;
                for (int i = 0; i < low; ++i)
                    b.sequenceAt(s + 1);
                for (int i = 0; i < high; ++i)
                    b.sequenceAt(s + 7);
                done = true;
            }
            // If no suit passed within the limit, three free sequences fill the same nine
            // positions.
            if (!done)
                for (int i = 0; i < 3; ++i)
                    b.sequence(C::Any);
            thenCall(0), thenRiichi(0);
            break;
        }
        }
        break;
    default:
        everyday(true);
        break;
    }
}

// Tells which characters always get their own recipe; for the rest build draws between it and an
// everyday one. Both ends of a range count, so {48, 51} covers 48, 49, 50 and 51, and a single
// number is written twice.
bool isSpecialCharacter(int n)
{
    static constexpr int kRanges[][2] = {{35, 35}, {39, 39}, {48, 51}, {53, 53}, {55, 59}, {61, 63},
                                         {66, 67}, {69, 80}, {82, 82}, {85, 89}, {91, 93}, {97, 106}};
    for (auto [lo, hi] : kRanges)
        if (n >= lo && n <= hi)
            return true;
    return false;
}

} // namespace

void DealBuilder::takeForced(int kind)
{
    // A value that is no kind changes neither count, which also keeps it from being used as an
    // index.
    if (isKind(kind)) {
        --m_avail[kind];
        ++m_filled;
    }
}

TargetHand DealBuilder::build(int character, int mode, bool firstInOrder, MahjongRandom& random)
{
    // Must come before the recipes run, since it clears what the previous build left and stores
    // the generator that the picks use.
    begin(mode, random, firstInOrder);
    Recipes recipes {*this, random};
    // The draw is skipped for special characters because of the short circuit, so they use one
    // random number fewer at this point.
    bool own = isSpecialCharacter(character) || random.chance(1, 2);
    if (!own)
        recipes.everyday(false);
    else if (character < 1 || character > 106)
        recipes.everyday(true);
    else
        recipes.character(character);
    // A recipe that could not fill every position (nothing of its class
    // left) is completed with pairs and triplets of any kind.
    while (free() >= 3)
        if (!triplet(Class::Any))
            break;
    // Whatever the triplets could not cover is closed with pairs: five open positions take one
    // triplet and then one pair. Each loop stops at the first failed pick, as repeating it could
    // never succeed, and a position that remains open keeps -1.
    while (free() >= 2)
        if (!pair(Class::Any))
            break;
    return m_target;
}

} // namespace quoril::mahjong
