// The table operations of the module on the imported table state: the
// wall, deals, draws with luck, calls and kans, the computer players'
// decisions, the exhaustive draw, dora indicators and hand evaluation.
#pragma once

#include "mahjong/deal_builder.h"
#include "mahjong/hand_record.h"
#include "mahjong/mahjong_random.h"
#include "mahjong/table_state.h"
#include "mahjong/wall.h"

#include <cstdint>

namespace quoril::mahjong {

// What went wrong in the last operation; the calls report it as a script error.
enum class TableFault : uint8_t {
    None,
    BadMode,         // the mode variable is not 2, 3 or 4
    BadPlayer,       // a player number outside the players of the mode
    BadHand,         // a hand fails the structural check (see handFault)
    EmptyWall,       // nothing left to draw
    NoTiles,         // the hand lacks the tiles the call needs
    HandFull,        // the call needs position 13 free
    BadKanCount,     // the kan count is not -1..4, or no further kan is allowed
    DiscardListFull, // a discard list has no room left
    BadArgument,     // a tile or kind argument that is not one
};

struct FaultReport {
    TableFault fault = TableFault::None;
    int player = -1;
    HandCheck hand;
};

class MahjongTable {
public:
    explicit MahjongTable(uint64_t seed = 1) : m_random(seed) {}

    MahjongRandom& random() { return m_random; }
    Wall& wall() { return m_wall; }
    const Wall& wall() const { return m_wall; }
    // The record of the last evaluation made for the scripts.
    const HandRecord& lastEvaluation() const { return m_last; }
    const FaultReport& fault() const { return m_fault; }
    // The free-mode difficulty 0..4 the special deal reads.
    void setDifficulty(int32_t level) { m_difficulty = level; }

    // Checks the mode and the hands of every player of the mode; false
    // (with the fault set) when something is damaged. Every operation
    // below assumes a state that passed.
    bool checkState(const TableState& s);
    void clearFault() { m_fault = {}; }

    // Hand evaluation (for player 0..2 or 3) and waits.
    int32_t evaluatePlayer(TableState& s, int player);
    int32_t waitCount(TableState& s, int player);

    void newWall(TableState& s);
    void seatWinds(TableState& s);
    void dealHuman(TableState& s);
    void sortHand(TableState& s, int player);
    int32_t plainDraw(TableState& s);
    int32_t humanDraw(TableState& s);
    int32_t computerDraw(TableState& s, int player);
    int32_t drawKind(TableState& s, int kind);
    void putBack(TableState& s, int32_t tile);
    void addDoraIndicators(TableState& s);
    int32_t riichiCheck(TableState& s);
    int32_t mayKan(TableState& s, int32_t flag);
    int32_t kan(TableState& s, int player, int32_t tile);
    void pon(TableState& s, int player, int32_t tile);
    void chi(TableState& s, int player, int32_t tile, int startKind);
    int32_t furiten(TableState& s, int player);
    int32_t discardPosition(TableState& s, int player);
    int32_t targetDiscard(TableState& s, int player, int32_t tile);
    int32_t takeTarget(TableState& s, int player);
    void showTarget(TableState& s, int player);
    int32_t computerPon(TableState& s, int player);
    int32_t computerChi(TableState& s, int player);
    int32_t exhaustiveDraw(TableState& s);
    void specialDeal(TableState& s);

    // The record of a player's situation (round, flags, hand, dora list).
    HandRecord recordFor(const TableState& s, int player) const;
    Rules rulesFor(const TableState& s) const;

private:
    bool fail(TableFault fault, int player = -1)
    {
        m_fault.fault = fault;
        m_fault.player = player;
        return false;
    }
    bool checkPlayer(const TableState& s, int player)
    {
        return s.validPlayer(player) || fail(TableFault::BadPlayer, player);
    }
    int32_t drawOrFault();
    // Draws up to `count` candidates, keeps the one with the highest (or
    // lowest) score, the first of equal ones, and puts the others back into
    // the wall; a draw that faults when the wall is empty.
    template <typename Score>
    int32_t keepOneOfDraws(int count, bool highest, Score score)
    {
        int32_t candidates[8];
        int n = 0;
        while (n < count && n < 8) {
            int32_t t = m_wall.draw();
            if (t < 0)
                break;
            candidates[n++] = t;
        }
        if (n == 0)
            return drawOrFault();
        int keep = 0, keepScore = 0;
        for (int i = 0; i < n; ++i) {
            int v = score(candidates[i]);
            if (i == 0 || (highest ? v > keepScore : v < keepScore)) {
                keep = i;
                keepScore = v;
            }
        }
        for (int i = n - 1; i >= 0; --i)
            if (i != keep)
                m_wall.putBack(candidates[i], m_random);
        return candidates[keep];
    }
    // Position 13 free and a group left for a call on a discard.
    bool roomForCall(const Hand& h, int player);
    // Puts the called set in front of `rest` (the hand without the set's own
    // tiles), with the discarder flag; a fifth copy leaves the hand as it was.
    void makeCall(TableState& s, int player, const Hand& rest, const int32_t set[3], int32_t meld);
    // A computer player may call the last discard at all.
    bool mayCallLastDiscard(const TableState& s, int player);
    int usefulness(const TableState& s, int32_t tile);
    int computerDrawScore(const TableState& s, int player, int32_t tile);
    int32_t luckyDraw(TableState& s, int player);
    // Moves a set (three kinds, meld code) to the front of the player's
    // hand behind its called sets; the other concealed tiles follow sorted.
    void placeCalledSet(TableState& s, int player, const int32_t tiles[3], int32_t meld, int calledIndex);
    void setDiscarderFlag(TableState& s, int player, int group);
    bool keepSound(TableState& s, int player, const PlayerState& before);
    // Whether every concealed target kind can still be had from the wall
    // and the player's own tiles (less the one it is about to discard).
    bool targetAvailable(const TableState& s, int player, int32_t leaving) const;
    void becomeTarget(TableState& s, int player, int skipPosition, int32_t keep);
    int computerCall(TableState& s, int player, int targetStart, int32_t meld);
    int32_t drawIndicator(TableState& s);

    MahjongRandom m_random;
    Wall m_wall;
    DealBuilder m_deal;
    HandRecord m_last;
    FaultReport m_fault;
    int32_t m_difficulty = 1;
};

} // namespace quoril::mahjong
