// Table operations: evaluation set-up, the wall calls, deals, the human
// player's draws, calls and kans, riichi and furiten, the exhaustive draw
// and dora indicators.
#include "mahjong/table.h"

#include "mahjong/evaluator.h"

#include <algorithm>
#include <vector>

namespace quoril::mahjong {

namespace {

// Carries out the table's operations on a TableState that the caller has imported. The wall, the
// random generator, the last evaluation and the fault record belong to MahjongTable, while hands,
// scores and counters live in the state. Calls and kans work on a copy of the hand, take the
// concealed tiles out, place the set in front and then check the result, restoring the player if
// it is unsound. Questions such as riichi, furiten and the kan during riichi are answered by
// comparing or counting waits. Failures are recorded with fail, and the caller reads them
// afterwards.
bool isTile(int32_t t) { return isTileCode(t); }

// Concealed tiles of kind k in positions from..last.
int countKind(const Hand& h, int kind, int from, int last)
{
    int n = 0;
    for (int i = from; i <= last; ++i)
        n += isTile(h.tiles[i]) && kindOf(h.tiles[i]) == kind ? 1 : 0;
    return n;
}

// The group index of the player's pon of a kind, or -1.
int ponGroup(const Hand& h, int kind)
{
    for (int g = 0; g < h.calledGroups(); ++g)
        if (h.melds[3 * g] == kMeldPon && kindOf(h.tiles[3 * g]) == kind)
            return g;
    return -1;
}

int kanGroups(const Hand& h)
{
    int n = 0;
    for (int g = 0; g < h.calledGroups(); ++g)
        n += isKanMeld(h.melds[3 * g]) ? 1 : 0;
    return n;
}

// Counts the waits and leaves their kinds in scratch.waits. Only the hand is set, so the scratch
// record needs no situation of the win.
int32_t waitsOf(const Hand& hand, HandRecord& scratch)
{
    scratch.hand = hand;
    return findWaits(scratch);
}

} // namespace

bool MahjongTable::checkState(const TableState& s)
{
    // Starts from an empty record, so a fault left by an earlier operation cannot be taken for a
    // result of this check.
    m_fault = {};
    if (s.mode < 2 || s.mode > 4)
        return fail(TableFault::BadMode);
    // The value -1 is a legal state: kan sets it after a fourth kan by one player, and it blocks
    // further kans.
    if (s.kans < -1 || s.kans > 4)
        return fail(TableFault::BadKanCount);
    // Seats that the mode does not use are skipped, so leftovers in their hands cause no fault.
    // The first damaged hand ends the check.
    for (int p : {0, 1, 2, kHuman}) {
        if (!s.validPlayer(p))
            continue;
        HandCheck c = checkHand(s.player(p).hand);
        if (!c) {
            m_fault.hand = c;
            return fail(TableFault::BadHand, p);
        }
    }
    return true;
}

Rules MahjongTable::rulesFor(const TableState& s) const
{
    bool inForce = s.switchesInForce != 0;
    Rules r;
    r.openTanyao = !inForce || s.openTanyao;
    r.tsumoPinfu = !inForce || s.tsumoPinfu;
    r.uraDora = !inForce || s.uraDoraOn;
    r.kanDora = !inForce || s.kanDoraOn;
    // With two players red fives count whatever the switches say; otherwise they need both the
    // master switch and their own.
    r.redFives = s.mode == 2 || (inForce && s.redFivesOn);
    return r;
}

// Builds the evaluator's input from the state. Flags become 0 or 1 and winds are masked to 0..3,
// so odd script values stay within the range the record describes.
HandRecord MahjongTable::recordFor(const TableState& s, int player) const
{
    const PlayerState& p = s.player(player);
    Rules rules = rulesFor(s);
    HandRecord r;
    r.hand = p.hand;
    r.tsumo = s.tsumo != 0;
    r.riichi = p.riichi;
    r.seatWind = p.seatWind & 3;
    r.roundWind = s.roundWind & 3;
    r.rinshan = s.afterKan != 0;
    r.ippatsu = p.ippatsu != 0;
    r.firstTurn = s.firstTurn != 0;
    r.lastTile = s.lastTile != 0;
    r.clearIndicators();
    int n = 0;
    int dora = s.dora.size();
    for (int i = 0; i < dora && n < kMaxIndicators; ++i) {
        // Without kan dora only the first indicator of each list counts. The limit on n keeps the
        // last array entry at -1, which closes the list.
        if (i > 0 && !rules.kanDora)
            break;
        r.indicators[n++] = s.dora.v[i];
    }
    // Ura dora need a declared riichi as well as the rule, so a hand without riichi gets none,
    // even if the state holds indicators.
    if (p.riichi != 0 && rules.uraDora) {
        int ura = s.uraDora.size();
        for (int i = 0; i < ura && n < kMaxIndicators; ++i) {
            if (i > 0 && !rules.kanDora)
                break;
            r.indicators[n++] = s.uraDora.v[i];
        }
    }
    return r;
}

int32_t MahjongTable::evaluatePlayer(TableState& s, int player)
{
    if (!checkPlayer(s, player))
        return 0;
    // Kept as a member so that the yaku and points can be published by a later call. An invalid
    // player returns earlier and leaves the previous record.
    m_last = recordFor(s, player);
    return evaluateHand(m_last, rulesFor(s));
}

int32_t MahjongTable::waitCount(TableState& s, int player)
{
    if (!checkPlayer(s, player))
        return 0;
    HandRecord r;
    return waitsOf(s.player(player).hand, r);
}

void MahjongTable::newWall(TableState& s)
{
    m_wall.build(s.mode, m_random);
    s.drawsLeft = s.mode == 4 ? 70 : s.mode == 2 ? 40 : 55;
}

// Gives each seat its distance from the current dealer, with the human seated after the computers.
// With four players, first dealer 1 and rotation 0, computer 1 gets wind 0, computer 2 wind 1, the
// human 2 and computer 0 wind 3. The double modulo keeps the result non-negative when the
// difference is below zero.
void MahjongTable::seatWinds(TableState& s)
{
    // In 64 bits: the dealer and rotation come from the scripts unchecked.
    auto mod = [](int64_t a, int m) { return static_cast<int32_t>(((a % m) + m) % m); };
    if (s.mode == 4) {
        int64_t base = int64_t(s.firstDealer) + s.rotation;
        for (int k = 0; k < 3; ++k)
            s.computers[k].seatWind = mod(k - base, 4);
        s.human.seatWind = mod(3 - base, 4);
    } else if (s.mode == 3) {
        int64_t base = int64_t(s.firstDealer == 3 ? 2 : s.firstDealer) + s.rotation;
        for (int k = 0; k < 2; ++k)
            s.computers[k].seatWind = mod(k - base, 3);
        s.human.seatWind = mod(2 - base, 3);
    } else {
        // With two players the winds step by two, so the seats hold only 0 and 2 and each rotation
        // swaps them.
        int64_t start = 2 * int64_t(s.firstDealer != 0) + 2 * int64_t(s.rotation);
        s.computers[0].seatWind = mod(0 - start, 4);
        s.human.seatWind = mod(2 - start, 4);
    }
}

int32_t MahjongTable::drawOrFault()
{
    int32_t t = m_wall.draw();
    if (t < 0)
        fail(TableFault::EmptyWall);
    return t;
}

void MahjongTable::dealHuman(TableState& s)
{
    // Checked before the first tile is taken, so a short wall leaves both the hand and the wall
    // untouched.
    if (m_wall.remaining() < 13) {
        fail(TableFault::EmptyWall, kHuman);
        return;
    }
    Hand& h = s.human.hand;
    for (int i = 0; i < 13; ++i)
        h.tiles[i] = m_wall.draw();
    h.tiles[kDrawPosition] = kEmpty;
    // The old melds must go before the new tiles are used; otherwise calledGroups would still
    // count sets from the previous hand.
    h.melds.fill(kMeldConcealed);
    s.human.fromDiscarder.fill(0);
    sortFrom(h, 0);
}

void MahjongTable::sortHand(TableState& s, int player)
{
    if (checkPlayer(s, player))
        sortConcealed(s.player(player).hand);
}

int32_t MahjongTable::plainDraw(TableState&) { return drawOrFault(); }

int32_t MahjongTable::drawKind(TableState&, int kind)
{
    if (!isKind(kind)) {
        fail(TableFault::BadArgument);
        return -1;
    }
    return m_wall.drawKind(kind);
}

void MahjongTable::putBack(TableState&, int32_t tile)
{
    if (!isTile(tile))
        fail(TableFault::BadArgument);
    else if (!m_wall.putBack(tile, m_random))
        fail(TableFault::EmptyWall);
}

// Scores how well a candidate draw suits the human hand. The tile is tried in position 13 of a
// copy, so the state does not change.
int MahjongTable::usefulness(const TableState& s, int32_t t)
{
    Hand hand = s.human.hand;
    hand.tiles[kDrawPosition] = t;
    hand.melds[kDrawPosition] = kMeldConcealed;
    HandRecord r = recordFor(s, kHuman);
    r.hand = hand;
    r.tsumo = 1;
    int32_t points = evaluateHand(r, rulesFor(s));
    // The offset puts a winning tile above any that merely helps, since the scores below stay far
    // under 1000.
    if (points > 0)
        return 1000 + points;
    KindCounts c = concealedCounts(hand, kDrawPosition - 1);
    int k = kindOf(t);
    if (isHonour(k)) {
        int orphans = 0;
        for (int o : kOrphanKinds)
            orphans += c.n[o] > 0 ? 1 : 0;
        // Copies already held weigh most, and each orphan kind held adds one: with a pair of the
        // honour and four orphan kinds in hand the score is 14.
        return 5 * c.n[k] + orphans;
    }
    // Same and nearby numbers add two per tile held, those three away add one. Drawing a 5 with
    // only a 4 and a 6 of the suit gives 2 + 2, plus 5 for filling the gap, so 9. The limits on n
    // keep the lookups inside the suit, as two below a 1 would reach the 9 of the suit before it.
    int n = numberOf(k);
    int score = 2 * c.n[k];
    if (n > 1)
        score += 2 * c.n[k - 1];
    if (n != 9)
        score += 2 * c.n[k + 1];
    if (n > 2)
        score += 2 * c.n[k - 2];
    if (n < 8)
        score += 2 * c.n[k + 2];
    if (n > 3)
        score += c.n[k - 3];
    if (n < 7)
        score += c.n[k + 3];
    if (c.n[k] == 0 && n > 1 && n < 9 && c.n[k - 1] > 0 && c.n[k + 1] > 0)
        score += 5;
    for (int odd = 1; odd <= 9; odd += 2)
        score += c.n[suitOf(k) * 10 + odd] > 0 ? 1 : 0;
    return score;
}

// Each luck value is a chance out of 115: 23 gives 92 in 460, or one in five. Bad luck is rolled
// only when good luck has failed, so a luck of 115 hides it completely. With neither, the draw is
// an ordinary one.
int32_t MahjongTable::humanDraw(TableState& s)
{
    // Luck values beyond 115 all mean "always".
    bool best = m_random.chance(4 * std::clamp(s.human.luck, 0, 115), 460);
    bool worst = !best && m_random.chance(4 * std::clamp(s.human.unluck, 0, 115), 460);
    if (!best && !worst)
        return drawOrFault();
    return keepOneOfDraws(5, best, [&](int32_t t) { return usefulness(s, t); });
}

void MahjongTable::setDiscarderFlag(TableState& s, int player, int group)
{
    auto& flags = s.player(player).fromDiscarder;
    int p = 3 * group;
    // The group is cleared first so that exactly one of its three positions ends up marked.
    flags[p] = flags[p + 1] = flags[p + 2] = 0;
    int at = 1;
    if (s.mode == 3)
        at = s.lastDiscarder <= 1 ? 0 : 2;
    else if (s.mode == 4)
        at = std::clamp(2 - s.lastDiscarder, 0, 2);
    flags[p + at] = 1;
}

// Writes a set as the next called group and repacks the rest behind it. The caller must already
// have removed the set's concealed tiles and made sure that fewer than four groups are called,
// since a fifth would run past the arrays. Only three tiles are read, so a kan's fourth is left
// implied.
void MahjongTable::placeCalledSet(TableState& s, int player, const int32_t tiles[3], int32_t meld, int calledIndex)
{
    Hand& h = s.player(player).hand;
    // `calledIndex` is the position of the tile that came from the discarder
    // among the three; the kinds decide the order.
    (void)calledIndex;
    int g = h.calledGroups();
    // Collected before the set is written, because the new group overwrites the first concealed
    // positions.
    std::vector<int32_t> rest;
    for (int i = 3 * g; i < kHandSize; ++i)
        if (isTile(h.tiles[i]))
            rest.push_back(h.tiles[i]);
    int32_t set[3] = {tiles[0], tiles[1], tiles[2]};
    std::sort(set, set + 3, [](int32_t a, int32_t b) { return kindOf(a) < kindOf(b); });
    for (int i = 0; i < 3; ++i) {
        h.tiles[3 * g + i] = set[i];
        h.melds[3 * g + i] = meld;
    }
    std::sort(rest.begin(), rest.end());
    // After a pon, 11 remaining tiles fill positions up to 13, so a discard must follow. After a
    // kan only 10 remain and position 13 stays empty for the replacement tile.
    int p = 3 * g + 3;
    for (int32_t t : rest)
        if (p < kHandSize)
            h.tiles[p++] = t;
    for (; p < kHandSize; ++p)
        h.tiles[p] = kEmpty;
    // Everything behind the new group is marked concealed, which is what makes calledGroups stop
    // there.
    for (int i = 3 * g + 3; i < kHandSize; ++i) {
        h.melds[i] = kMeldConcealed;
        s.player(player).fromDiscarder[i] = 0;
    }
}

namespace {

// Removes `count` concealed tiles of the kind from the hand (position 13
// first), writing them to `out`; false when there are fewer.
bool takeConcealed(Hand& h, int kind, int count, int32_t* out)
{
    int start = h.concealedStart();
    // Counting first means a failure changes neither the hand nor the output.
    if (countKind(h, kind, start, kDrawPosition) < count)
        return false;
    for (int i = kDrawPosition; i >= start && count > 0; --i) {
        if (isTile(h.tiles[i]) && kindOf(h.tiles[i]) == kind) {
            *out++ = h.tiles[i];
            // The taken tiles leave gaps; the hand has to be sorted or repacked before it is
            // stored for good.
            h.tiles[i] = kEmpty;
            --count;
        }
    }
    return true;
}

} // namespace

bool MahjongTable::keepSound(TableState& s, int player, const PlayerState& before)
{
    // A called tile that is a fifth copy of its kind (a tile the scripts
    // took from somewhere else) leaves the hand as it was.
    if (checkHand(s.player(player).hand))
        return true;
    // Restores the whole player, so the discarder flags return along with the tiles and melds.
    s.player(player) = before;
    return fail(TableFault::BadArgument, player);
}

// Pon and chi answer a discard, so the hand must be waiting with position 13 empty; a tile there
// would leave no room for the called one.
bool MahjongTable::roomForCall(const Hand& h, int player)
{
    if (isTile(h.tiles[kDrawPosition]) || h.calledGroups() >= 4)
        return fail(TableFault::HandFull, player);
    return true;
}

void MahjongTable::makeCall(TableState& s, int player, const Hand& rest, const int32_t set[3], int32_t meld)
{
    // Saved before the shortened hand is stored, as keepSound may need the player exactly as
    // before the call.
    PlayerState before = s.player(player);
    s.player(player).hand = rest;
    // Read before the set is placed: afterwards calledGroups would already include it and the flag
    // would land on the following group.
    int g = rest.calledGroups();
    placeCalledSet(s, player, set, meld, 0);
    setDiscarderFlag(s, player, g);
    keepSound(s, player, before);
}

void MahjongTable::pon(TableState& s, int player, int32_t tile)
{
    if (!checkPlayer(s, player))
        return;
    if (!isTile(tile)) {
        fail(TableFault::BadArgument, player);
        return;
    }
    Hand h = s.player(player).hand;
    if (!roomForCall(h, player))
        return;
    int32_t set[3] = {tile, 0, 0};
    // Works on a copy, so returning here leaves the player's tiles in place.
    if (!takeConcealed(h, kindOf(tile), 2, set + 1)) {
        fail(TableFault::NoTiles, player);
        return;
    }
    makeCall(s, player, h, set, kMeldPon);
}

void MahjongTable::chi(TableState& s, int player, int32_t tile, int start)
{
    if (!checkPlayer(s, player))
        return;
    int k = kindOf(tile);
    // The start must be at most 7 so that the sequence ends within its suit, and the called kind
    // must be one of its three.
    if (!isTile(tile) || !isSuit(start) || numberOf(start) > 7 || k < start || k > start + 2) {
        fail(TableFault::BadArgument, player);
        return;
    }
    Hand h = s.player(player).hand;
    if (!roomForCall(h, player))
        return;
    int32_t set[3] = {tile, 0, 0};
    int n = 1;
    // Takes the two kinds other than the called one. For a sequence from 3 called on the 4, the
    // hand gives 3 and 5 and the meld code is 1 + 1 = 2.
    for (int kind = start; kind < start + 3; ++kind) {
        if (kind == k)
            continue;
        if (!takeConcealed(h, kind, 1, set + n)) {
            fail(TableFault::NoTiles, player);
            return;
        }
        ++n;
    }
    // The chi's code tells which tile of the sequence was called.
    makeCall(s, player, h, set, 1 + (k - start));
}

// Chooses the form of kan from the hand: a pon of the kind makes it an added kan, an empty
// position 13 an open one with three tiles from the hand, and a drawn tile there a closed one with
// four.
int32_t MahjongTable::kan(TableState& s, int player, int32_t tile)
{
    if (!checkPlayer(s, player))
        return 0;
    if (!isTile(tile)) {
        fail(TableFault::BadArgument, player);
        return 0;
    }
    if (s.kans == -1) {
        fail(TableFault::BadKanCount, player);
        return 0;
    }
    const int k = kindOf(tile);
    const PlayerState before = s.player(player);
    Hand h = s.player(player).hand;
    // Counted before the hand changes, because the counter rule at the end needs the kans held
    // earlier.
    int heldKans = kanGroups(h);
    int32_t result = 0;
    int pon = ponGroup(h, k);
    if (pon >= 0) {
        // An added kan: the fourth tile joins the pon and is implied.
        int32_t fourth;
        if (!takeConcealed(h, k, 1, &fourth)) {
            fail(TableFault::NoTiles, player);
            return 0;
        }
        for (int i = 3 * pon; i < 3 * pon + 3; ++i)
            h.melds[i] = kMeldOpenKan;
        // Empty positions sort last, so position 13 is free again.
        sortConcealed(h);
        s.player(player).hand = h;
    } else {
        if (h.calledGroups() >= 4) {
            fail(TableFault::HandFull, player);
            return 0;
        }
        // Position 13 alone tells the two forms apart, so roomForCall, which demands that it be
        // empty, cannot be used here.
        bool open = !isTile(h.tiles[kDrawPosition]);
        int32_t set[4];
        if (!takeConcealed(h, k, open ? 3 : 4, set)) {
            fail(TableFault::NoTiles, player);
            return 0;
        }
        s.player(player).hand = h;
        int g = h.calledGroups();
        placeCalledSet(s, player, set, open ? kMeldOpenKan : kMeldClosedKan, 0);
        if (open)
            setDiscarderFlag(s, player, g);
        else
            s.player(player).fromDiscarder[3 * g] = s.player(player).fromDiscarder[3 * g + 1] =
                s.player(player).fromDiscarder[3 * g + 2] = 0;
        result = open ? 0 : 1;
    }
    // The counters are touched only after the hand has passed, so a refused kan leaves them as
    // they were.
    if (!keepSound(s, player, before))
        return 0;
    s.afterKan = 1;
    // A fourth kan by the player who holds the other three sets -1; when the earlier three are
    // spread over several players, the count simply becomes 4.
    s.kans = (s.kans == 3 && heldKans == 3) ? -1 : s.kans + 1;
    return result;
}

int32_t MahjongTable::mayKan(TableState& s, int32_t flag)
{
    if (s.lastTile || s.kans == -1)
        return 0;
    const Hand& h = s.human.hand;
    const int start = h.concealedStart();
    int32_t drawn = h.tiles[kDrawPosition];
    // During riichi only the drawn tile may form a kan, it must join three concealed copies, and
    // the waits have to stay the same.
    if (s.human.riichi != 0) {
        if (!isTile(drawn))
            return 0;
        int k = kindOf(drawn);
        if (countKind(h, k, start, kDrawPosition) != 4 || h.calledGroups() >= 4)
            return 0;
        HandRecord before, after;
        waitsOf(h, before);
        Hand kanned = h;
        int32_t set[4];
        takeConcealed(kanned, k, 4, set);
        // Build the hand after the kan: the group in front, the rest sorted.
        TableState probe;
        // A throwaway state lets placeCalledSet build the hand after the kan without touching the
        // real one. The mode is copied so that the probe matches the table.
        probe.mode = s.mode;
        probe.human.hand = kanned;
        placeCalledSet(probe, kHuman, set, kMeldClosedKan, 0);
        waitsOf(probe.human.hand, after);
        return before.waits == after.waits ? 1 : 0;
    }
    if (flag != 0) {
        for (int k : kAllKinds) {
            int concealed = countKind(h, k, start, kDrawPosition);
            // A closed kan needs a free group, but an added kan reuses its pon and is possible
            // with four groups called.
            if ((concealed == 4 && h.calledGroups() < 4) || (concealed >= 1 && ponGroup(h, k) >= 0))
                return 1;
        }
        return 0;
    }
    if (!isTile(drawn))
        return 0;
    int k = kindOf(drawn);
    if (ponGroup(h, k) >= 0)
        return 1;
    // Position 13 is left out of the count, so three here plus the drawn tile make the four.
    return countKind(h, k, start, kDrawPosition - 1) == 3 && h.calledGroups() < 4 ? 1 : 0;
}

// Marks each concealed position whose discard leaves a waiting hand. The marks are set even when
// the hand is open or riichi is already declared; those conditions affect only the returned value.
int32_t MahjongTable::riichiCheck(TableState& s)
{
    s.riichiDiscards.fill(0);
    const Hand& h = s.human.hand;
    bool closed = true;
    // A closed kan does not open the hand, while any other called set does.
    for (int g = 0; g < h.calledGroups(); ++g)
        closed = closed && h.melds[3 * g] == kMeldClosedKan;
    bool any = false;
    HandRecord scratch;
    for (int i = h.concealedStart(); i < kHandSize; ++i) {
        if (!isTile(h.tiles[i]))
            continue;
        Hand rest = h;
        // The drawn tile moves into the gap so that the first thirteen positions are tested. For i
        // = 13 the two steps just remove the drawn tile.
        rest.tiles[i] = rest.tiles[kDrawPosition];
        rest.tiles[kDrawPosition] = kEmpty;
        if (waitsOf(rest, scratch) > 0) {
            s.riichiDiscards[i] = 1;
            any = true;
        }
    }
    return closed && s.human.riichi == 0 && any ? 1 : 0;
}

int32_t MahjongTable::furiten(TableState& s, int player)
{
    if (!checkPlayer(s, player))
        return 0;
    HandRecord r;
    int32_t n = waitsOf(s.player(player).hand, r);
    const Discards& d = s.player(player).discards;
    // One wait among the player's own discards is enough, whichever tile is being won on now.
    for (int i = 0; i < n; ++i)
        if (d.contains(r.waits[i]))
            return 1;
    return 0;
}

int32_t MahjongTable::exhaustiveDraw(TableState& s)
{
    std::vector<int> players;
    for (int p = 0; p < s.computerCount(); ++p)
        players.push_back(p);
    players.push_back(kHuman);
    std::vector<bool> ready;
    int readyCount = 0;
    bool dealerReady = false;
    HandRecord scratch;
    for (int p : players) {
        // The human's readiness is worked out from the hand, while a computer player's comes from
        // the flag in its plan.
        bool r = p == kHuman ? waitsOf(s.human.hand, scratch) > 0 : s.plans[p].ready != 0;
        ready.push_back(r);
        readyCount += r ? 1 : 0;
        if (r && s.player(p).seatWind == 0)
            dealerReady = true;
    }
    int n = static_cast<int>(players.size());
    int pay = 0, receive = 0;
    // Nothing is paid when nobody or everybody is ready. In units of 100, one ready player of four
    // receives 30 from three payers of 10; of three, 30 from two payers of 15.
    if (readyCount > 0 && readyCount < n) {
        if (s.mode == 4) {
            static constexpr int kPay[4] = {0, 10, 15, 30};
            static constexpr int kReceive[4] = {0, 30, 15, 10};
            pay = kPay[readyCount];
            receive = kReceive[readyCount];
        } else if (s.mode == 3) {
            pay = readyCount == 1 ? 15 : 30;
            receive = readyCount == 1 ? 30 : 15;
        } else {
            pay = receive = 15;
        }
    }
    // Under these rules the players who are not ready still pay, but nobody receives the amount.
    if (s.alternateRules)
        receive = 0;
    // Scores wrap in 32 bits as script integers do.
    for (int i = 0; i < n; ++i) {
        int32_t& score = s.player(players[i]).score;
        score = static_cast<int32_t>(static_cast<uint32_t>(score) + static_cast<uint32_t>(ready[i] ? receive : -pay));
    }
    return dealerReady ? 1 : 0;
}

int32_t MahjongTable::drawIndicator(TableState& s)
{
    // The opponent whose character bends the indicator, if any.
    int count = s.computerCount();
    // With three computers a random seat is asked first, so no seat is favoured when several could
    // decide. With fewer, no random number is used.
    int first = count == 3 ? m_random.below(3) : 0;
    int decider = -1, late = -1;
    for (int i = 0; i < count && decider < 0; ++i) {
        int p = (first + i) % count;
        int c = s.plans[p].character;
        if (c == 73 || c == 82 || c == 65 || c == 90 || c == 96)
            decider = p;
        else if (c == 24 || c == 33 || c == 41)
            late = p;
    }
    // The second group of characters decides only if nobody of the first is seated.
    if (decider < 0)
        decider = late;
    if (decider < 0)
        return m_wall.draw();
    int c = s.plans[decider].character;
    int tries = (c == 73 || c == 82 || c == 41) ? 4 : c == 24 ? 6 : c == 96 ? 10 : 9;
    // Counts how often the dora named by an indicator appears among the decider's target kinds;
    // the indicator itself is not compared.
    auto hits = [&](int32_t indicator) {
        int dora = doraSuccessor(kindOf(indicator));
        int n = 0;
        for (int32_t k : s.plans[decider].targetKinds)
            n += k == dora ? 1 : 0;
        return n;
    };
    int32_t kept = -1;
    int keptHits = 0;
    for (int i = 0; i < tries; ++i) {
        int32_t t = m_wall.draw();
        // An emptied wall ends the search with the best tile so far, or -1 if none was drawn.
        if (t < 0)
            break;
        int h = hits(t);
        // Character 82 keeps the indicator with the fewest hits, the others the one with the most.
        // On a tie the earlier tile stays.
        bool better = kept < 0 || (c == 82 ? h < keptHits : h > keptHits);
        if (better) {
            // Each rejected tile goes back, so the whole search costs the wall a single tile.
            if (kept >= 0)
                m_wall.putBack(kept, m_random);
            kept = t;
            keptHits = h;
        } else {
            m_wall.putBack(t, m_random);
        }
    }
    return kept;
}

void MahjongTable::addDoraIndicators(TableState& s)
{
    for (Indicators* list : {&s.dora, &s.uraDora}) {
        // A full list is skipped without drawing, and the other list may still get its indicator.
        if (list->size() >= 6 || list->size() >= list->capacity)
            continue;
        int32_t t = drawIndicator(s);
        // If the wall runs out at the second list, the indicator already added to the first one
        // stays.
        if (t < 0) {
            fail(TableFault::EmptyWall);
            return;
        }
        list->push(t);
    }
}

} // namespace quoril::mahjong
