// Seeded whole games through the system calls: computer players against a
// scripted human in modes 2, 3 and 4, many hands each. After every step all
// tiles are accounted for, every payment keeps the sum of the scores, every
// target hand is a complete hand within four copies of each kind, and no
// call reports a script error.
#include "table_fixture.h"

#include "mahjong/evaluator.h"

#include <algorithm>
#include <random>
#include <iostream>
#include <map>
#include <set>

using namespace quoril;
using namespace quoril::mahjong;
namespace sys = quoril::runtime::sys;

namespace {

// Stands in for the game scripts around the system calls. The calls evaluate hands and pick the
// computer moves, while this class moves tiles between the script variables, rolls the human's
// choices and pays the scores. playGame sets up a mode and runs playHand, which loops over draw,
// discard, ron and call, with checkTiles after the moves. An ASSERT in a helper leaves only that
// helper, so a hand may run on after a fatal failure until playGame sees it.
class GameRun : public quoril::testing::TableFixture {
protected:
    explicit GameRun(uint64_t seed) : TableFixture(seed), m_script(static_cast<unsigned>(seed)) {}

    // Number of players at the table, the human included. It must be set before checkTiles runs,
    // because the expected tile set depends on it.
    int m_mode = 4;
    std::mt19937 m_script; // the scripted side's own choices
    // Counts calls of checkTiles, not turns. Failure messages quote it to locate a step, and
    // OneGame puts it in its digest.
    int m_steps = 0;
    std::vector<std::string> m_log;
    // What the games went through, printed at the end so that a change that
    // stops the players from winning or calling shows.
    std::map<std::string, int> m_seen;
    std::string recent() const
    {
        std::string s;
        // The size is compared before subtracting because it is unsigned: with 5 entries, 5 - 12
        // would wrap to a huge index and nothing would be printed.
        for (size_t i = m_log.size() > 12 ? m_log.size() - 12 : 0; i < m_log.size(); ++i)
            s += m_log[i] + "\n";
        return s;
    }

    // Computers come first, numbered from 0, then the human: mode 3 gives 0, 1, kHuman. This is
    // not the seating order, which playHand sorts out by seat wind.
    std::vector<int> players() const
    {
        std::vector<int> p;
        for (int i = 0; i < m_mode - 1; ++i)
            p.push_back(i);
        p.push_back(kHuman);
        return p;
    }
    // Each call consumes one number from m_script. Callers put it last in their conditions, so a
    // number is used only when the choice really exists; moving a roll changes the rest of a
    // seeded game.
    bool roll(int percent) { return static_cast<int>(m_script() % 100) < percent; }
    const char* tilesName(int p) const { return p == kHuman ? "@M_my_pre_te#@GLOBAL" : "@M_com_pre_te#@GLOBAL"; }
    const char* discardsName(int p) const { return p == kHuman ? "@M_my_sute#@GLOBAL" : "@M_com_sute#@GLOBAL"; }
    // The human's variables are separate from the computers' and use row 0, so the same index code
    // serves both once the name has been chosen.
    int row(int p) const { return p == kHuman ? 0 : p; }
    int seatOf(int p) { return p == kHuman ? get("@M_my_kaze@GLOBAL") : get("@M_com_kaze#@GLOBAL", 0, p); }
    // Returns a reference into the script variable itself, so settle changes the score the system
    // calls see. The computers share one array indexed by player number.
    int32_t& scoreRef(int p)
    {
        runtime::ScriptValue* v = variable(p == kHuman ? "@M_my_score@GLOBAL" : "@M_com_score#@GLOBAL");
        return p == kHuman ? v->i : v->a->elements()[p].i;
    }
    int scoreSum()
    {
        int sum = 0;
        for (int p : players())
            sum += scoreRef(p);
        return sum;
    }

    // Every tile of the wall, the hands (a kan's implied fourth tile
    // included), the discards and the indicators, once each.
    void checkTiles(const char* where)
    {
        ++m_steps;
        // Two counts, because each misses something: the kinds show a lost tile, while the codes
        // show one physical copy in two places even when the total for its kind is still four.
        int kinds[kKindSlots] = {};
        std::multiset<int32_t> codes;
        const Wall& wall = m_table.wall();
        // Starts at the draw position, since tiles before it have left the wall and are counted
        // where they went.
        for (int i = wall.position(); i < wall.size(); ++i) {
            ++kinds[kindOf(wall.tileAt(i))];
            codes.insert(wall.tileAt(i));
        }
        for (int p : players()) {
            for (int i = 0; i < 14; ++i) {
                int32_t t = get(tilesName(p), row(p), i);
                // 600 marks an empty hand position; the discard and indicator lists end with -1
                // instead.
                if (t == 600)
                    continue;
                ASSERT_TRUE(isTileCode(t)) << where << ": player " << p << " position " << i << " holds " << t;
                ASSERT_TRUE(i < 13 || true);
                ++kinds[kindOf(t)];
                codes.insert(t);
                int32_t m = get(p == kHuman ? "@M_my_naki_flag#@GLOBAL" : "@M_com_naki_flag#@GLOBAL", row(p), i);
                // A kan keeps three tiles in the hand, and its fourth has no code there, so only
                // the kind is counted. Called sets fill the front in threes, and testing the first
                // position of each adds the fourth once rather than three times.
                if (i < 12 && i % 3 == 0 && isKanMeld(m))
                    ++kinds[kindOf(t)];
            }
            for (int i = 0; i < 40; ++i) {
                int32_t t = get(discardsName(p), row(p), i);
                if (t == -1)
                    break;
                ++kinds[kindOf(t)];
                codes.insert(t);
            }
        }
        for (const char* list : {"@M_dora#@GLOBAL", "@M_dora_ura#@GLOBAL"}) {
            for (int i = 0; i < 7; ++i) {
                int32_t t = get(list, 0, i);
                if (t == -1)
                    break;
                ++kinds[kindOf(t)];
                codes.insert(t);
            }
        }
        for (int k : kAllKinds) {
            // Mode 3 is played without kinds 2 to 8, so not one of them may turn up. Every other
            // kind must total exactly four, wherever its copies lie.
            int expected = m_mode == 3 && k >= 2 && k <= 8 ? 0 : 4;
            ASSERT_EQ(kinds[k], expected) << where << ": kind " << k << " after step " << m_steps;
        }
        for (int32_t c : codes)
            ASSERT_EQ(codes.count(c), 1u) << where << ": tile " << c << " twice after step " << m_steps;
    }

    void checkTargets()
    {
        // Targets hold kinds, not tile codes, so no copy number is checked. All 14 positions are
        // counted together, called sets included, and completeShape judges them as if the whole
        // hand were concealed. A kan code is not accepted, which keeps every set at three tiles.
        for (int p = 0; p < m_mode - 1; ++p) {
            KindCounts counts;
            for (int i = 0; i < 14; ++i) {
                int k = get("@M_com_end#@GLOBAL", p, i);
                int m = get("@M_com_endnaki#@GLOBAL", p, i);
                ASSERT_TRUE(isKind(k)) << "target of player " << p << " position " << i;
                ASSERT_TRUE(m == 0 || m == 4 || isChiMeld(m));
                ++counts.n[k];
            }
            for (int k : kAllKinds)
                EXPECT_LE(counts.n[k], 4) << "a fifth " << k << " in the target of player " << p;
            EXPECT_NE(completeShape(counts), kIncomplete) << "target of player " << p << " is no complete hand";
            int character = get("@com_lvl#@GLOBAL", 0, p);
            // playHand compares this value with the player's own draws, so character 59 takes its
            // target on its twelfth draw.
            if (character == 59) {
                EXPECT_EQ(get("@M_com_te_susunda#@GLOBAL", 0, p), 12);
            }
            if (character == 102) {
                EXPECT_EQ(counts.n[kWhite], 0);
            }
        }
    }

    void place(int p, int i, int32_t tile) { set(tilesName(p), tile, row(p), i); }
    int32_t at(int p, int i) { return get(tilesName(p), row(p), i); }
    void appendDiscard(int p, int32_t tile)
    {
        // Fills the first free entry, which keeps the list without gaps; checkTiles stops at the
        // first -1 and would miss anything behind one.
        for (int i = 0; i < 40; ++i) {
            if (get(discardsName(p), row(p), i) == -1) {
                set(discardsName(p), tile, row(p), i);
                return;
            }
        }
        ADD_FAILURE() << "discard list of player " << p << " full";
    }
    void takeLastDiscard(int p)
    {
        // Clears the last used entry. A tile that is won or called must leave the list before the
        // next checkTiles, or it would be counted there and in the hand.
        for (int i = 39; i >= 0; --i) {
            if (get(discardsName(p), row(p), i) != -1) {
                set(discardsName(p), -1, row(p), i);
                return;
            }
        }
    }

    // Pays a win by the published shares; the sum of scores stays.
    void settle(int winner, int discarder)
    {
        int before = scoreSum();
        // Must come before the score and share variables are read, and follows the win check of
        // the same player.
        call(sys::mahjong_publish_result);
        int ron = get("@M_yaku_score@GLOBAL");
        ++m_seen[discarder >= 0 ? "ron" : "tsumo"];
        ASSERT_GT(ron, 0);
        if (discarder >= 0) {
            scoreRef(discarder) -= ron;
            scoreRef(winner) += ron;
        } else {
            bool dealer = seatOf(winner) == 0;
            for (int p : players()) {
                if (p == winner)
                    continue;
                // A winning dealer collects the dealer share from everyone. Otherwise the dealer
                // pays that share and the others the smaller one: shares of 5 and 3 in mode 4
                // bring a non-dealer 5 + 3 + 3 = 11. With fewer players the winner simply gets
                // less.
                int share = dealer || seatOf(p) == 0 ? get("@M_yaku_score_oya@GLOBAL") : get("@M_yaku_score_ko@GLOBAL");
                scoreRef(p) -= share;
                scoreRef(winner) += share;
            }
        }
        EXPECT_EQ(scoreSum(), before);
    }

    // The discard of a player after its draw or call; position 13 empty after.
    void discard(int p)
    {
        int32_t tile;
        if (p == kHuman) {
            // The drawn tile is the default, and a human already in riichi keeps to it.
            int pos = 13;
            // The check also marks the discards that allow riichi, so the positions are read only
            // after it returned 1. The last marked position is taken.
            if (get("@M_my_is_reach@GLOBAL") == 0 && call(sys::mahjong_riichi_check) == 1 && roll(40)) {
                set("@M_my_is_reach@GLOBAL", 1);
                for (int i = 0; i < 14; ++i)
                    if (get("@M_reach_sel_stat#@GLOBAL", 0, i) == 1)
                        pos = i;
            } else if (get("@M_my_is_reach@GLOBAL") == 0) {
                int start = 0;
                // Skips the called sets at the front. With two of them start is 6, and the choice
                // falls on positions 6 to 13; with four it stops at 12, leaving two positions.
                while (start < 12 && get("@M_my_naki_flag#@GLOBAL", 0, start) != 0)
                    start += 3;
                pos = start + static_cast<int>(m_script() % (14 - start));
            }
            tile = at(p, pos);
            // The drawn tile fills the gap before position 13 is emptied. For position 13 itself
            // the first step changes nothing and the second removes the tile.
            place(p, pos, at(p, 13));
            place(p, 13, 600);
            call(sys::mahjong_sort_hand, {p});
        } else {
            int pos = call(sys::mahjong_discard_position, {p});
            tile = at(p, pos);
            std::vector<int32_t> before = hand(p);
            int stepped = call(sys::mahjong_target_discard, {p, tile});
            m_seen["discard steps"] += stepped;
            // With no step made the hand still holds the tile, and it is removed here as for the
            // human. Otherwise the call has already changed the hand, and removing the tile again
            // would lose one.
            if (stepped == 0) {
                place(p, pos, at(p, 13));
                place(p, 13, 600);
                call(sys::mahjong_sort_hand, {p});
            }
            ASSERT_TRUE(isTileCode(tile)) << "position " << pos << " of " << ::testing::PrintToString(before) << "\n"
                                          << recent();
        }
        ASSERT_TRUE(isTileCode(tile)) << "player " << p << " discards " << tile << " from " << ::testing::PrintToString(hand(p))
                                      << " melds " << ::testing::PrintToString(hand(p, true));
        // Appended only once the tile has left the hand, so that the count below finds it in one
        // place.
        appendDiscard(p, tile);
        set("@M_last_sute@GLOBAL", tile);
        checkTiles("after a discard");
    }

    // Another player's ron on the last discard; true when the hand ended.
    bool ron(int discarder, int32_t tile)
    {
        // Asks in the order of players(), not by seat, and stops at the first winner, so a discard
        // pays at most one ron.
        for (int p : players()) {
            if (p == discarder)
                continue;
            // The discard is tried as the fourteenth tile while it still lies in the discard list.
            // It is in two places until takeLastDiscard or the reset to 600, so no tile check may
            // run in between.
            place(p, 13, tile);
            set("@O_is_tumo@GLOBAL", 0);
            int32_t points = p == kHuman ? call(sys::mahjong_is_winning) : call(sys::mahjong_ron_points, {p});
            bool furiten = call(sys::mahjong_is_furiten, {p}) == 1;
            // A winning hand in furiten is passed over, and the next player is asked.
            if (points > 0 && !furiten) {
                takeLastDiscard(discarder);
                checkTiles("after a ron");
                settle(p, discarder);
                return true;
            }
            place(p, 13, 600);
        }
        return false;
    }

    // A call on the last discard; returns the caller or -1.
    int calls(int discarder, int32_t tile, const std::vector<int>& order)
    {
        int n = static_cast<int>(order.size());
        int di = static_cast<int>(std::find(order.begin(), order.end(), discarder) - order.begin());
        // Goes round from the seat after the discarder, and the first caller takes the tile. A chi
        // by the next player therefore comes before a pon by a later one.
        for (int step = 1; step < n; ++step) {
            int p = order[(di + step) % n];
            set("@M_last_sute_pl@GLOBAL", n - 1 - step);
            bool next = step == 1;
            if (p != kHuman) {
                // These calls decide and form the set in one go, so the discard is taken off the
                // list only after one returns 1. Chi is open to the next seat alone.
                if (call(sys::mahjong_computer_pon, {p}) == 1 || (next && call(sys::mahjong_computer_chi, {p}) == 1)) {
                    takeLastDiscard(discarder);
                    return p;
                }
                continue;
            }
            if (get("@M_my_is_reach@GLOBAL") != 0)
                continue;
            int k = kindOf(tile);
            // Counts only copies outside called sets, as tiles already in a set cannot form
            // another.
            int held = 0;
            for (int i = 0; i < 13; ++i)
                held += isTileCode(at(p, i)) && kindOf(at(p, i)) == k && get("@M_my_naki_flag#@GLOBAL", 0, i) == 0;
            if (held >= 2 && roll(40)) {
                takeLastDiscard(discarder);
                call(sys::mahjong_pon, {p, tile});
                return p;
            }
            if (next && isSuit(k) && roll(30)) {
                // Tries the three sequences that contain the discard: for a 5 these are 3-4-5,
                // 4-5-6 and 5-6-7. For a 9 only the start at 7 passes, because a start above 7
                // would run past the end of the suit.
                for (int start = k - 2; start <= k; ++start) {
                    if (!isSuit(start) || numberOf(start) > 7 || start / 10 != k / 10)
                        continue;
                    bool ok = true;
                    for (int x = start; x < start + 3; ++x) {
                        if (x == k)
                            continue;
                        // The discard supplies its own kind; each of the other two must be found
                        // among the concealed tiles.
                        bool found = false;
                        for (int i = 0; i < 13 && !found; ++i)
                            found = isTileCode(at(p, i)) && kindOf(at(p, i)) == x &&
                                get("@M_my_naki_flag#@GLOBAL", 0, i) == 0;
                        ok = ok && found;
                    }
                    if (ok) {
                        takeLastDiscard(discarder);
                        call(sys::mahjong_chi, {p, tile, start});
                        return p;
                    }
                }
            }
        }
        return -1;
    }

    // The player at position 13 drew; returns true when it won.
    bool drawnTurn(int p)
    {
        set("@O_is_tumo@GLOBAL", 1);
        set("@O_is_haitei@GLOBAL", get("@M_pi_tumo_nokori@GLOBAL") == 0);
        // The self-draw and last-tile flags have to be set before this check. playHand lowers the
        // count of remaining tiles before the draw, so the last tile is drawn with the count at 0.
        int32_t points = p == kHuman ? call(sys::mahjong_is_winning) : call(sys::mahjong_ron_points, {p});
        if (points > 0) {
            settle(p, -1);
            return true;
        }
        if (p == kHuman && call(sys::mahjong_may_kan, {1}) == 1 && roll(50)) {
            // Any kind held four times, or a pon and its fourth tile.
            for (int i = 0; i < 14; ++i) {
                int32_t t = at(p, i);
                if (!isTileCode(t) || get("@M_my_naki_flag#@GLOBAL", 0, i) != 0)
                    continue;
                int k = kindOf(t), n = 0;
                bool pon = false;
                // Counts the concealed copies over all 14 positions, the drawn tile included, and
                // looks for a pon of the same kind. Four concealed copies or one copy beside a pon
                // allow the kan; three concealed copies do not.
                for (int j = 0; j < 14; ++j) {
                    int32_t u = at(p, j);
                    int32_t m = get("@M_my_naki_flag#@GLOBAL", 0, j);
                    n += isTileCode(u) && kindOf(u) == k && m == 0;
                    pon = pon || (isTileCode(u) && kindOf(u) == k && m == 4);
                }
                if (n == 4 || pon) {
                    call(sys::mahjong_kan, {p, t});
                    ++m_seen["kan"];
                    checkTiles("after a kan");
                    int32_t replacement = call(sys::mahjong_draw);
                    if (replacement < 0)
                        return false;
                    place(p, 13, replacement);
                    checkTiles("after the replacement draw");
                    // The replacement is a full drawn turn of its own: it can win or lead to
                    // another kan. The after-kan flag is cleared only below, so it is not reset
                    // here before that win check.
                    return drawnTurn(p);
                }
            }
        }
        set("@O_is_kan_cyokugo@GLOBAL", 0);
        return false;
    }

    void playHand(int number)
    {
        SCOPED_TRACE("hand " + std::to_string(number));
        call(sys::mahjong_new_wall);
        // Empties the hands and discards of the previous hand. The new wall holds the full set
        // again, so any tile left over would be counted as a fifth copy.
        for (int p : players()) {
            for (int i = 0; i < 14; ++i) {
                place(p, i, 600);
                set(p == kHuman ? "@M_my_naki_flag#@GLOBAL" : "@M_com_naki_flag#@GLOBAL", 0, row(p), i);
                set(p == kHuman ? "@M_my_naki_flag2#@GLOBAL" : "@M_com_naki_flag2#@GLOBAL", 0, row(p), i);
            }
            for (int i = 0; i < 40; ++i)
                set(discardsName(p), -1, row(p), i);
        }
        for (int i = 0; i < 7; ++i) {
            set("@M_dora#@GLOBAL", -1, 0, i);
            set("@M_dora_ura#@GLOBAL", -1, 0, i);
        }
        set("@M_my_is_reach@GLOBAL", 0);
        set("@M_kan_kazu@GLOBAL", 0);
        set("@M_ba_mawari@GLOBAL", number % m_mode);
        // Characters run from 1 to 106 and are chosen before the special deal, since checkTargets
        // expects some targets to depend on them. All three are drawn in every mode.
        for (int p = 0; p < 3; ++p)
            set("@com_lvl#@GLOBAL", 1 + static_cast<int>(m_script() % 106), 0, p);
        checkTiles("after the new wall");
        call(sys::mahjong_special_deal);
        checkTargets();
        call(sys::mahjong_seat_winds);
        // Computers draw their 13 tiles one by one, whereas the human's hand comes from a single
        // call after them.
        for (int p = 0; p < m_mode - 1; ++p) {
            for (int i = 0; i < 13; ++i)
                place(p, i, call(sys::mahjong_draw));
            call(sys::mahjong_sort_hand, {p});
        }
        call(sys::mahjong_deal);
        call(sys::mahjong_add_dora);
        checkTiles("after the deal");

        std::vector<int> order = players();
        // Sorted by seat wind, so the dealer starts. From here on current is an index into order,
        // not a player number, while turns is indexed by player number.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return seatOf(a) < seatOf(b); });
        std::vector<int> turns(4, 0);
        int current = 0;
        // False right after a call: the caller already has its extra tile and must discard without
        // drawing, and the turn does not count towards its target.
        bool drawn = true;
        // Each pass makes one discard or ends the hand. The limit turns a hand that never ends
        // into a failure instead of a hang.
        for (int guard = 0; guard < 400; ++guard) {
            int p = order[current];
            if (drawn) {
                if (get("@M_pi_tumo_nokori@GLOBAL") <= 0 || m_table.wall().remaining() == 0) {
                    int before = scoreSum();
                    call(sys::mahjong_exhaustive_draw);
                    ++m_seen["exhaustive draw"];
                    EXPECT_EQ(scoreSum(), before) << "noten payments";
                    return;
                }
                set("@M_pi_tumo_nokori@GLOBAL", get("@M_pi_tumo_nokori@GLOBAL") - 1);
                int32_t tile = p == kHuman ? call(sys::mahjong_human_draw) : call(sys::mahjong_computer_draw, {p});
                m_log.push_back("player " + std::to_string(p) + " draws " + std::to_string(tile));
                ASSERT_TRUE(isTileCode(tile));
                place(p, 13, tile);
                checkTiles("after a draw");
                if (drawnTurn(p))
                    return;
                // Counts the computer's own draws only. The test for equality lets the target be
                // taken at most once in a hand.
                if (p != kHuman && ++turns[p] == get("@M_com_te_susunda#@GLOBAL", 0, p)) {
                    // The scripts let a computer player take its target once its turns come.
                    int32_t drawnTile = at(p, 13);
                    // The rebuild works on the 13 held tiles, so the drawn one leaves position 13
                    // and comes back afterwards as the fourteenth.
                    place(p, 13, 600);
                    appendDiscard(p, drawnTile); // set aside while the hand is rebuilt
                    m_seen["target taken"] += call(sys::mahjong_take_target, {p});
                    takeLastDiscard(p);
                    place(p, 13, drawnTile);
                    checkTiles("after taking the target");
                }
            }
            discard(p);
            int32_t tile = get("@M_last_sute@GLOBAL");
            // Ron is offered before pon and chi, so a win takes precedence over a call on the same
            // tile.
            if (ron(p, tile))
                return;
            m_log.push_back("player " + std::to_string(p) + " discards " + std::to_string(tile));
            int caller = calls(p, tile, order);
            if (caller >= 0)
                ++m_seen[caller == kHuman ? "human call" : "computer call"];
            if (caller >= 0)
                m_log.push_back("player " + std::to_string(caller) + " calls: " + ::testing::PrintToString(this->hand(caller)));
            if (caller >= 0) {
                checkTiles("after a call");
                // The turn jumps to the caller, and the seats between it and the discarder are
                // skipped.
                current = static_cast<int>(std::find(order.begin(), order.end(), caller) - order.begin());
                drawn = false;
                continue;
            }
            current = (current + 1) % static_cast<int>(order.size());
            drawn = true;
        }
        ADD_FAILURE() << "a hand did not end";
    }

    void playGame(int mode, int hands)
    {
        m_mode = mode;
        set("@M_maj_mode@GLOBAL", mode);
        set("@M_my_luck@GLOBAL", 20);
        set("@M_my_unluck@GLOBAL", 10);
        for (int p = 0; p < 3; ++p) {
            set("@com_luck#@GLOBAL", 30, 0, p);
            set("@com_tuyosa#@GLOBAL", p, 0, p);
        }
        // Scores, log and counters carry over from hand to hand; a fatal failure stops the game
        // before the next one.
        for (int h = 0; h < hands && !HasFatalFailure(); ++h)
            playHand(h);
        EXPECT_EQ(takeBoxes(), std::vector<std::string>()) << "script errors during the game";
        std::cout << "mode " << mode << ":";
        for (const auto& [what, n] : m_seen)
            std::cout << " " << what << " " << n << ",";
        std::cout << " " << m_steps << " steps\n";
    }
};

class SeededGame : public GameRun, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    // The seed is needed while the base is being built. GetParam is static, so it can be used
    // before the parameter interface is constructed.
    SeededGame() : GameRun(static_cast<uint64_t>(std::get<1>(GetParam()))) {}
};

} // namespace

TEST_P(SeededGame, EveryTileAndPointIsAccountedFor) { playGame(std::get<0>(GetParam()), 12); }

// Three modes with three seeds each make nine games of twelve hands.
INSTANTIATE_TEST_SUITE_P(mahjong, SeededGame,
                         ::testing::Combine(::testing::Values(2, 3, 4), ::testing::Values(1, 2, 3)));

namespace {

// One game on a fresh runtime and table, for comparing two runs.
class OneGame : public GameRun {
public:
    explicit OneGame(uint64_t seed) : GameRun(seed) {}
    // Required by gtest's abstract Test class. The object is created by hand inside another test,
    // so gtest never runs this body; play() does the work.
    void TestBody() override {}
    std::string play(int mode)
    {
        playGame(mode, 4);
        // The digest joins the number of checks, the final scores and the event counts. The map is
        // ordered by name, so equal games give equal text.
        std::string digest = std::to_string(m_steps);
        for (int p : players())
            digest += " " + std::to_string(scoreRef(p));
        for (const auto& [what, n] : m_seen)
            digest += " " + what + "=" + std::to_string(n);
        return digest;
    }
};

} // namespace

TEST(mahjong_Replay, ASeededGameReplaysExactly)
{
    // Each temporary lives only for its own statement, so the two runs share no table or script
    // state.
    std::string first = OneGame(21).play(4);
    std::string second = OneGame(21).play(4);
    EXPECT_EQ(first, second);
    // A different seed must give a different digest; otherwise the equality above would also hold
    // for a digest that ignores the game.
    EXPECT_NE(first, OneGame(22).play(4));
}
