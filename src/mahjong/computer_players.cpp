// The computer players' play toward their targets: draws with luck, the
// discard position, calls of planned sets, taking and showing the target,
// and the discard step.
//
// A computer player's tiles are always real tiles of the wall: when its
// hand is rebuilt as its target, the tiles it gives up go back into the
// wall and the target's tiles are drawn from it, so that every tile stays
// accounted for.
#include "mahjong/table.h"

#include "mahjong/evaluator.h"

#include <algorithm>
#include <vector>

namespace quoril::mahjong {

namespace {

// Positions cs..13 of a target are what the player has not called yet.
int targetKind(const ComputerPlan& plan, int i)
{
    // Returns 0 for a position without a valid kind, so callers can skip it with a plain test.
    int k = plan.targetKinds[i];
    return isKind(k) ? k : 0;
}

} // namespace

// Rates a drawn tile by how well it fits the target. Every target tile of a kind weighs 2 in the
// table and each of the last three discards weighs 1; the tile's own kind, its neighbours and its
// suit are then read from that table.
int MahjongTable::computerDrawScore(const TableState& s, int player, int32_t tile)
{
    const ComputerPlan& plan = s.plans[player];
    const Discards& discards = s.computers[player].discards;
    int h[kKindSlots + 2] = {};
    for (int i = 0; i < kHandSize; ++i)
        if (int k = targetKind(plan, i))
            h[k] += 2;
    int n = discards.size();
    for (int i = std::max(0, n - 3); i < n; ++i)
        if (isTileCode(discards.v[i]))
            h[kindOf(discards.v[i])] += 1;
    int f = kindOf(tile);
    int score;
    // In mode 3 the kinds 1 to 9 are rated like honours: only copies of the same kind count, not
    // neighbours. Two copies in the target give 15 * 4 - 3 = 57.
    if (s.mode == 3 && f >= 1 && f <= 9) {
        score = 15 * h[f] - 3;
    } else if (isHonour(f)) {
        score = 15 * h[f] + (isDragon(f) ? 1 : 0);
    } else {
        static constexpr int kCentre[10] = {0, 0, 1, 2, 3, 3, 3, 2, 1, 0};
        int num = numberOf(f);
        // For a 5 with one 5 and one 6 in the target and no recent discards, this makes 3 for the
        // centre, 4 for the kind itself, 2 for the neighbour and 2 for the kinds present in the
        // suit, 11 in all.
        score = kCentre[num] + 2 * h[f];
        if (num > 1)
            score += h[f - 1];
        if (num != 9)
            score += h[f + 1];
        for (int x = 1; x <= 9; ++x)
            score += h[suitOf(f) * 10 + x] > 0 ? 1 : 0;
    }
    // The random part is small, so it mostly decides between tiles of nearly equal worth.
    return score + m_random.below(4);
}

int32_t MahjongTable::luckyDraw(TableState& s, int player)
{
    // With a luck of 100 the left side is 400 and the plain draw is never taken. With 25, rolls of
    // 101 to 399 lead to it.
    if (4 * std::clamp(s.computers[player].luck, 0, 100) < m_random.below(400))
        return drawOrFault();
    int32_t candidates[4];
    int32_t points[4] = {};
    int n = 0;
    HandRecord r = recordFor(s, player);
    r.tsumo = 1;
    Rules rules = rulesFor(s);
    // The candidates really leave the wall, so each one not kept must be put back below. A wall
    // that runs dry just ends the loop with fewer candidates.
    while (n < 4) {
        int32_t t = m_wall.draw();
        if (t < 0)
            break;
        candidates[n] = t;
        // Each candidate is tried at the draw position of a copied hand; the player's own hand is
        // not changed.
        r.hand = s.computers[player].hand;
        r.hand.tiles[kDrawPosition] = t;
        r.hand.melds[kDrawPosition] = kMeldConcealed;
        points[n] = evaluateHand(r, rules);
        ++n;
    }
    // Only a result above 1 point counts as worth keeping, and between equal results the earlier
    // draw stays.
    int keep = -1;
    for (int i = 0; i < n; ++i)
        if (points[i] > 1 && (keep < 0 || points[i] > points[keep]))
            keep = i;
    // This has to come before the fallback draw in the return, so that the rejected tiles are in
    // the wall again when it is made.
    for (int i = n - 1; i >= 0; --i)
        if (i != keep)
            m_wall.putBack(candidates[i], m_random);
    return keep >= 0 ? candidates[keep] : drawOrFault();
}

int32_t MahjongTable::computerDraw(TableState& s, int player)
{
    if (!checkPlayer(s, player) || player == kHuman) {
        fail(TableFault::BadPlayer, player);
        return -1;
    }
    // Only a player whose hand is ready can get a lucky draw, and it has to pass two rolls: unluck
    // here, then luck inside luckyDraw. An unluck of 100 always leads to the plain draw.
    if (s.plans[player].ready)
        return 4 * std::clamp(s.computers[player].unluck, 0, 100) < m_random.below(400) ? luckyDraw(s, player)
                                                                                         : drawOrFault();
    // Before the hand is ready, the choice among the draws rests on computerDrawScore, so tiles
    // tend towards the target.
    return keepOneOfDraws(4, false, [&](int32_t t) { return computerDrawScore(s, player, t); });
}

int32_t MahjongTable::discardPosition(TableState& s, int player)
{
    if (!checkPlayer(s, player) || player == kHuman) {
        fail(TableFault::BadPlayer, player);
        return 13;
    }
    int d = s.computers[player].discards.size();
    // The more the player has discarded, the more often position 13 is the answer: after 5
    // discards a hand position is tried 70 times in 100, after 18 only 30 times.
    int percent = d <= 3 ? 100 : d <= 6 ? 70 : d <= 13 ? 55 : d <= 17 ? 40 : 30;
    if (!m_random.chance(percent, 100))
        return 13;
    // A hand tile, never one of the called sets.
    int start = s.computers[player].hand.concealedStart();
    // The test for 13 keeps the random range above zero when no concealed position lies before the
    // last one.
    return start >= 13 ? 13 : start + m_random.below(13 - start);
}

// Tells whether the uncalled part of the target can be made from the player's concealed tiles and
// the wall, without moving a tile. If it wants three of a kind and the player holds one, the wall
// must still have two.
bool MahjongTable::targetAvailable(const TableState& s, int player, int32_t leaving) const
{
    const Hand& h = s.computers[player].hand;
    const ComputerPlan& plan = s.plans[player];
    int need[kKindSlots] = {};
    for (int i = h.concealedStart(); i < kHandSize; ++i) {
        int k = plan.targetKinds[i];
        // One position without a valid kind makes the whole target unavailable, as it could not be
        // filled.
        if (!isKind(k))
            return false;
        ++need[k];
    }
    KindCounts own = concealedCounts(h);
    // The tile about to be discarded cannot serve the target as well, so it is taken out of the
    // count.
    if (isTileCode(leaving) && own.n[kindOf(leaving)] > 0)
        --own.n[kindOf(leaving)];
    // Reserved tiles count as well, which agrees with becomeTarget asking drawKind for them with
    // true.
    for (int k : kAllKinds)
        if (need[k] > own.n[k] + m_wall.allLeft(k))
            return false;
    return true;
}

// Rebuilds the concealed hand as the target, one position left out. Tiles the player already holds
// are used first, the others come from the wall, and what remains goes back to it. The called sets
// in front of the concealed start are not touched.
void MahjongTable::becomeTarget(TableState& s, int player, int skipPosition, int32_t keep)
{
    Hand& h = s.computers[player].hand;
    const ComputerPlan& plan = s.plans[player];
    const int start = h.concealedStart();
    std::vector<int32_t> own;
    bool kept = false;
    for (int i = start; i < kHandSize; ++i) {
        if (!isTileCode(h.tiles[i]))
            continue;
        // Sets aside one copy of the tile to keep, which then neither enters the new hand nor
        // returns to the wall; the caller discards it. With -1 no tile is set aside.
        if (!kept && h.tiles[i] == keep) {
            kept = true;
            continue;
        }
        own.push_back(h.tiles[i]);
    }
    // The rebuilt hand must have as many tiles as were collected here, so this number limits both
    // filling loops.
    int wanted = static_cast<int>(own.size());
    std::vector<int32_t> result;
    // Copies per kind in the hand as rebuilt, the called sets (with a kan's
    // fourth tile) included: never a fifth.
    int held[kKindSlots] = {};
    // A kan occupies three positions but holds four tiles, so its first position counts twice: 2 +
    // 1 + 1.
    for (int i = 0; i < start; ++i)
        if (isTileCode(h.tiles[i]))
            held[kindOf(h.tiles[i])] += (i % 3 == 0 && isKanMeld(h.melds[i])) ? 2 : 1;
    for (int i = start; i < kHandSize && static_cast<int>(result.size()) < wanted; ++i) {
        if (i == skipPosition)
            continue;
        int k = plan.targetKinds[i];
        if (!isKind(k) || held[k] >= 4)
            continue;
        // The player's own copy goes first, which leaves the wall as it is whenever possible.
        auto it = std::find_if(own.begin(), own.end(), [&](int32_t t) { return kindOf(t) == k; });
        if (it != own.end()) {
            result.push_back(*it);
            own.erase(it);
            ++held[k];
            continue;
        }
        int32_t t = m_wall.drawKind(k, true);
        if (t >= 0) {
            result.push_back(t);
            ++held[k];
        }
    }
    // Should the wall fall short, the hand keeps tiles of its own rather
    // than shrink.
    while (static_cast<int>(result.size()) < wanted && !own.empty()) {
        result.push_back(own.back());
        own.pop_back();
    }
    // Whatever was not reused returns to the wall, so no tile is lost or doubled by the exchange.
    for (int32_t t : own)
        m_wall.putBack(t, m_random);
    std::sort(result.begin(), result.end());
    int p = start;
    for (int32_t t : result)
        h.tiles[p++] = t;
    // The tiles are packed towards the front and the rest cleared, so a hand one short ends with
    // an empty draw position.
    for (; p < kHandSize; ++p)
        h.tiles[p] = kEmpty;
    for (int i = start; i < kHandSize; ++i)
        h.melds[i] = kMeldConcealed;
    ComputerPlan& out = s.plans[player];
    // The real tiles are remembered so that showTarget can later lay out this very hand for a
    // ready player.
    out.targetTiles = h.tiles;
    out.targetTileMelds = h.melds;
}

int32_t MahjongTable::takeTarget(TableState& s, int player)
{
    if (!checkPlayer(s, player) || player == kHuman) {
        fail(TableFault::BadPlayer, player);
        return 0;
    }
    // Tested before any change, so a return of 0 leaves hand, plan and wall as they were.
    if (!targetAvailable(s, player, -1))
        return 0;
    // The player keeps as many tiles as it holds: between turns the target
    // less its last position, the awaited tile.
    becomeTarget(s, player, kDrawPosition, -1);
    HandRecord scratch;
    scratch.hand = s.computers[player].hand;
    // The player is ready when the rebuilt hand waits for at least one kind.
    s.plans[player].ready = findWaits(scratch) > 0 ? 1 : 0;
    return 1;
}

void MahjongTable::showTarget(TableState& s, int player)
{
    if (!checkPlayer(s, player) || player == kHuman) {
        fail(TableFault::BadPlayer, player);
        return;
    }
    PlayerState& p = s.computers[player];
    const ComputerPlan& plan = s.plans[player];
    // A ready player shows the real tiles saved by becomeTarget. Otherwise the concealed positions
    // are written from the planned kinds, without drawing from the wall.
    if (plan.ready) {
        p.hand.tiles = plan.targetTiles;
        p.hand.melds = plan.targetTileMelds;
        return;
    }
    for (int i = p.hand.concealedStart(); i < kHandSize; ++i) {
        int k = plan.targetKinds[i];
        // The code is made from the kind alone: kind 25 becomes 250.
        p.hand.tiles[i] = isKind(k) ? k * 10 : kEmpty;
    }
}

// Rebuilds the hand as the target while one held tile leaves it. The tile is checked first and the
// target tested without it, so a return of 0 means that nothing has moved.
int32_t MahjongTable::targetDiscard(TableState& s, int player, int32_t tile)
{
    if (!checkPlayer(s, player) || player == kHuman) {
        fail(TableFault::BadPlayer, player);
        return 0;
    }
    PlayerState& p = s.computers[player];
    // The tile to discard must be one of the player's own.
    bool held = false;
    for (int i = p.hand.concealedStart(); i < kHandSize; ++i)
        held = held || (isTileCode(tile) && p.hand.tiles[i] == tile);
    if (!held) {
        fail(TableFault::BadArgument, player);
        return 0;
    }
    if (!targetAvailable(s, player, tile))
        return 0;
    const ComputerPlan& plan = s.plans[player];
    const int start = p.hand.concealedStart();
    // This is the target position left unfilled, and so the tile the player will wait for.
    // Character 6 keeps the last position; character 62 takes the first concealed one whose meld
    // entry is 0, or the last if there is none.
    int e = kDrawPosition;
    if (plan.character == 62) {
        for (int i = start; i < kHandSize; ++i) {
            if (plan.targetMelds[i] == 0) {
                e = i;
                break;
            }
        }
    } else if (plan.character != 6) {
        // Two random positions; the second only when its waits score higher.
        auto score = [&](int candidate) {
            // Works on a copy with the candidate position empty and the other positions filled
            // from the planned kinds, so trying a position moves no real tile.
            Hand probe = p.hand;
            for (int i = start; i < kHandSize; ++i) {
                int k = plan.targetKinds[i];
                probe.tiles[i] = i == candidate || !isKind(k) ? kEmpty : k * 10;
                probe.melds[i] = kMeldConcealed;
            }
            sortConcealed(probe);
            HandRecord r;
            r.hand = probe;
            int n = findWaits(r);
            int value = n;
            bool furiten = false;
            for (int i = 0; i < n; ++i) {
                furiten = furiten || p.discards.contains(r.waits[i]);
                // Waiting for the very tile being discarded costs 10, and any wait among the
                // earlier discards costs 10 more, once. Three waits with one already discarded
                // score 3 - 10 = -7 and lose to a single wait without a penalty.
                if (isTileCode(tile) && r.waits[i] == kindOf(tile))
                    value -= 10;
            }
            return value - (furiten ? 10 : 0);
        };
        int first = start + m_random.below(kHandSize - start);
        int second = start + m_random.below(kHandSize - start);
        // On a tie, or when both rolls hit the same position, the first one stays.
        e = score(second) > score(first) ? second : first;
    }
    // The discard is passed as the tile to keep out, so it is gone from the hand afterwards but
    // not put back into the wall.
    becomeTarget(s, player, e, tile);
    HandRecord scratch;
    // p refers to the same player state that becomeTarget has just changed, so this is the rebuilt
    // hand.
    scratch.hand = p.hand;
    s.plans[player].ready = findWaits(scratch) > 0 ? 1 : 0;
    return 1;
}

// Carries out a call already decided by computerPon or computerChi, which have made sure that the
// wall holds the missing tiles. Two tiles come from the wall and two concealed ones go back, so
// the size of the hand stays right.
int MahjongTable::computerCall(TableState& s, int player, int targetStart, int32_t meld)
{
    PlayerState& p = s.computers[player];
    ComputerPlan& plan = s.plans[player];
    Hand& h = p.hand;
    const int g = h.calledGroups();
    const int cs = 3 * g;
    const bool priority = s.priority == player;
    const int discardKind = kindOf(s.lastDiscard);

    // Move the planned set to the front of the target, behind its called sets.
    std::array<int32_t, kHandSize> kinds = plan.targetKinds, melds = plan.targetMelds;
    // Lists the old positions in their new order, the set first and the others in sequence. With
    // one called set and the planned one at 6, that is 6, 7, 8, 3, 4, 5, 9 and onwards. The copies
    // above are needed because the target is overwritten while being reordered.
    std::vector<int> order;
    for (int i = targetStart; i < targetStart + 3; ++i)
        order.push_back(i);
    for (int i = cs; i < kHandSize; ++i)
        if (i < targetStart || i >= targetStart + 3)
            order.push_back(i);
    for (size_t j = 0; j < order.size(); ++j) {
        plan.targetKinds[cs + j] = kinds[order[j]];
        plan.targetMelds[cs + j] = melds[order[j]];
    }

    // The discard and the set's other tiles, drawn from the wall.
    int32_t set[3];
    bool usedDiscard = false;
    for (int i = 0; i < 3; ++i) {
        int k = plan.targetKinds[cs + i];
        // The discard fills only one position. In a pon all three kinds match it, and the flag
        // sends the other two to the wall.
        if (!usedDiscard && k == discardKind) {
            set[i] = s.lastDiscard;
            usedDiscard = true;
        } else {
            set[i] = m_wall.drawKind(k, priority);
        }
    }
    // Give back two concealed tiles, those the rest of the target needs least.
    int need[kKindSlots] = {};
    for (int i = cs + 3; i < kHandSize; ++i)
        if (isKind(plan.targetKinds[i]))
            ++need[plan.targetKinds[i]];
    for (int back = 0; back < 2; ++back) {
        int pick = -1;
        // Searches from the draw position down and stops at the first tile whose kind the
        // remaining target does not want. If every kind is wanted, the tile nearest the end is
        // given up.
        for (int i = kDrawPosition; i >= cs; --i) {
            if (!isTileCode(h.tiles[i]))
                continue;
            int k = kindOf(h.tiles[i]);
            if (pick < 0)
                pick = i;
            if (need[k] == 0) {
                pick = i;
                break;
            }
        }
        if (pick < 0)
            break;
        int k = kindOf(h.tiles[pick]);
        if (need[k] > 0)
            --need[k];
        m_wall.putBack(h.tiles[pick], m_random);
        h.tiles[pick] = kEmpty;
    }
    placeCalledSet(s, player, set, meld, 0);
    // A chi numbers its tiles 1, 2, 3, while other sets repeat the same code. computerChi relies
    // on this numbering when it looks for 1 as the start of a planned run.
    for (int i = 0; i < 3; ++i)
        h.melds[cs + i] = isChiMeld(meld) ? 1 + i : meld;
    setDiscarderFlag(s, player, g);
    // g was counted before this call, so this is true once the fourth set has been called.
    if (g + 1 >= 4)
        plan.progress = 15;
    return 1;
}

bool MahjongTable::mayCallLastDiscard(const TableState& s, int player)
{
    if (!checkPlayer(s, player) || player == kHuman)
        return fail(TableFault::BadPlayer, player);
    const ComputerPlan& plan = s.plans[player];
    const Hand& h = s.computers[player].hand;
    // A ready player does not call, as that would break up its finished hand, and a plan with
    // willCall at 0 never does.
    if (!isTileCode(s.lastDiscard) || plan.ready || !plan.willCall)
        return false;
    // The player does not call a kind it has thrown away itself.
    if (s.computers[player].discards.contains(kindOf(s.lastDiscard)))
        return false;
    // The draw position must be empty, so a call is possible only while the player holds no drawn
    // tile.
    return !isTileCode(h.tiles[kDrawPosition]) && h.calledGroups() < 4;
}

// Looks among the uncalled part of the target for a planned pon of the discarded kind. Without one
// the discard is left alone, even if the player holds two of them.
int32_t MahjongTable::computerPon(TableState& s, int player)
{
    if (!mayCallLastDiscard(s, player))
        return 0;
    ComputerPlan& plan = s.plans[player];
    const Hand& h = s.computers[player].hand;
    int k = kindOf(s.lastDiscard);
    int at = -1;
    for (int i = h.concealedStart(); i + 2 < kHandSize; ++i)
        if (plan.targetMelds[i] == kMeldPon && plan.targetKinds[i] == k && plan.targetKinds[i + 1] == k &&
            plan.targetKinds[i + 2] == k) {
            at = i;
            break;
        }
    if (at < 0)
        return 0;
    if (m_random.chance(1, 2) && plan.progress < 1000)
        ++plan.progress;
    bool priority = s.priority == player;
    // The discard is the third tile, so two must come from the wall. Only the priority player may
    // count reserved ones, and computerCall passes the same condition to drawKind.
    if ((priority ? m_wall.allLeft(k) : m_wall.unreservedLeft(k)) < 2)
        return 0;
    return computerCall(s, player, at, kMeldPon);
}

int32_t MahjongTable::computerChi(TableState& s, int player)
{
    if (!mayCallLastDiscard(s, player))
        return 0;
    ComputerPlan& plan = s.plans[player];
    const Hand& h = s.computers[player].hand;
    int k = kindOf(s.lastDiscard);
    int at = -1;
    for (int i = h.concealedStart(); i + 2 < kHandSize && at < 0; ++i) {
        // Only the first tile of a planned run has the code 1, so the search cannot start in the
        // middle of one.
        if (!isChiMeld(plan.targetMelds[i]) || plan.targetMelds[i] != 1)
            continue;
        int start = plan.targetKinds[i];
        // The discard may be any of the three tiles: a run starting at kind 4 accepts 4, 5 or 6.
        if (isSuit(start) && plan.targetKinds[i + 1] == start + 1 && plan.targetKinds[i + 2] == start + 2 &&
            k >= start && k <= start + 2)
            at = i;
    }
    if (at < 0)
        return 0;
    bool priority = s.priority == player;
    int start = plan.targetKinds[at];
    // Both missing kinds must be available before the roll below, as computerCall does not test
    // its draws.
    for (int kind = start; kind < start + 3; ++kind)
        if (kind != k && (priority ? m_wall.allLeft(kind) : m_wall.unreservedLeft(kind)) < 1)
            return 0;
    // A willCall of 2 takes the chance half the time, any other value that got this far a quarter
    // of the time.
    if (!m_random.chance(1, plan.willCall == 2 ? 2 : 4))
        return 0;
    if (m_random.chance(1, 2) && plan.progress < 1000)
        ++plan.progress;
    return computerCall(s, player, at, 1);
}

} // namespace quoril::mahjong
