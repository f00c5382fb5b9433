// The table as the scripts keep it in their global variables, in native
// form: imported at the start of every mahjong call and exported at its end.
#pragma once

#include "mahjong/hand.h"

#include <array>
#include <cstdint>

namespace quoril::mahjong {

inline constexpr int kComputers = 3;
inline constexpr int kHuman = 3; // the human player's number in call arguments
inline constexpr int kDiscardCapacity = 40;
inline constexpr int kIndicatorCapacity = 7; // six indicators and the closing -1

// A list of tile codes ending with -1. The script's array may be shorter
// than the native one: `capacity` is what both hold.
template <int N>
struct TileList {
    std::array<int32_t, N> v {};
    int32_t capacity = N;

    TileList() { v.fill(-1); }
    int size() const
    {
        int n = 0;
        while (n < capacity && v[n] != -1)
            ++n;
        return n;
    }
    // False when the list is full.
    bool push(int32_t code)
    {
        int n = size();
        if (n >= capacity)
            return false;
        v[n] = code;
        if (n + 1 < capacity)
            v[n + 1] = -1;
        return true;
    }
    bool contains(int kind) const
    {
        for (int i = 0, n = size(); i < n; ++i)
            if (v[i] / 10 == kind)
                return true;
        return false;
    }
    void clear() { v.fill(-1); }
};

using Discards = TileList<kDiscardCapacity>;
using Indicators = TileList<kIndicatorCapacity>;

// One player's seat at the table.
struct PlayerState {
    Hand hand;
    std::array<int32_t, kHandSize> fromDiscarder {}; // 1 at the called tile of each called set
    Discards discards;
    int32_t riichi = 0;
    int32_t ippatsu = 0;
    int32_t seatWind = 0;
    int32_t score = 0;
    int32_t luck = 0;
    int32_t unluck = 0;
};

// What a computer player aims at, and how it plays toward it.
struct ComputerPlan {
    std::array<int32_t, kHandSize> targetKinds {};
    std::array<int32_t, kHandSize> targetMelds {};
    std::array<int32_t, kHandSize> targetTiles {}; // real tile codes once drawn
    std::array<int32_t, kHandSize> targetTileMelds {};
    int32_t willRiichi = 0;
    int32_t willCall = 0; // 2: calls a chi with 1/2 chance instead of 1/4
    int32_t progress = 0;
    int32_t ready = 0;
    int32_t character = 0;
    int32_t strength = 0;
};

struct TableState {
    PlayerState human;
    std::array<PlayerState, kComputers> computers;
    std::array<ComputerPlan, kComputers> plans;
    std::array<int32_t, kHandSize> riichiDiscards {}; // 1 where a discard keeps a ready hand
    int32_t priority = 0;

    int32_t firstDealer = 0;
    int32_t roundWind = 0;
    int32_t rotation = 0;
    int32_t kans = 0; // -1 once one player has made four
    Indicators dora;
    Indicators uraDora;
    int32_t mode = 4;
    int32_t drawsLeft = 0;

    int32_t firstTurn = 0;
    int32_t lastTile = 0;
    int32_t tsumo = 0;
    int32_t afterKan = 0;
    int32_t lastDiscard = 0;
    int32_t lastDiscarder = 0;

    // Rule switches (import only).
    int32_t openTanyao = 0;
    int32_t tsumoPinfu = 0;
    int32_t uraDoraOn = 0;
    int32_t kanDoraOn = 0;
    int32_t redFivesOn = 0;
    int32_t switchesInForce = 0;
    int32_t alternateRules = 0;

    // Player 0..2 a computer player, 3 the human player.
    PlayerState& player(int p) { return p == kHuman ? human : computers[p]; }
    const PlayerState& player(int p) const { return p == kHuman ? human : computers[p]; }
    int computerCount() const { return mode - 1; }
    bool validPlayer(int p) const { return p == kHuman || (p >= 0 && p < computerCount()); }
};

} // namespace quoril::mahjong
