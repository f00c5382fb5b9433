// The evaluator's input and output for one hand: the situation of the win,
// the rule switches in force, and the yaku, fu, han and points found.
#pragma once

#include "mahjong/hand.h"
#include "mahjong/yaku.h"

#include <array>
#include <cstdint>

namespace quoril::mahjong {

inline constexpr int kYakuSlots = 8;
// Up to six dora and six ura-dora indicators, and the closing -1.
inline constexpr int kMaxIndicators = 12;
// The 34 kinds and the closing -1.
inline constexpr int kMaxWaits = 35;

struct YakuSlot {
    Yaku yaku = Yaku::Other;
    int32_t han = 0;
};

// The rules as they apply to one evaluation, already resolved from the
// switches: when the switches are not in force, open tanyao, tsumo pinfu,
// ura dora and kan dora apply, and red fives only with two players.
struct Rules {
    bool openTanyao = true;
    bool tsumoPinfu = true;
    bool uraDora = true;
    bool kanDora = true;
    bool redFives = false;
};

struct HandRecord {
    // Situation of the win.
    Hand hand;
    int32_t tsumo = 0;
    int32_t riichi = 0; // 0 none, 1 riichi, 2 double riichi
    int32_t seatWind = 0; // 0 east (the dealer) .. 3
    int32_t roundWind = 0;
    int32_t rinshan = 0;
    int32_t ippatsu = 0;
    int32_t firstTurn = 0;
    int32_t lastTile = 0;
    // Tile codes, ending with -1 (or at the end of the array).
    std::array<int32_t, kMaxIndicators + 1> indicators {};

    // Results of the last evaluation.
    std::array<YakuSlot, kYakuSlots> yaku {};
    int32_t yakuCount = 0;
    int32_t fu = 0;
    int32_t han = 0;
    int32_t score = 0;          // ron payment, units of 100
    int32_t dealerShare = 0;    // units of 100
    int32_t nonDealerShare = 0; // units of 100

    // Kinds that complete a thirteen-tile hand, ending with -1.
    std::array<int32_t, kMaxWaits> waits {};

    bool dealer() const { return seatWind == 0; }
    void clearIndicators() { indicators.fill(-1); }
};

} // namespace quoril::mahjong
