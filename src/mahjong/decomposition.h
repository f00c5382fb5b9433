// One reading of a complete hand with the yaku found for it; the working
// record of the evaluator.
#pragma once

#include "mahjong/hand_record.h"

#include <array>
#include <cstdint>

namespace quoril::mahjong {

enum DecompositionShape : int32_t {
    kShapeSets = 0,
    kShapeSevenPairs = 1,
    kShapeThirteenOrphans = 2,
};

// Set status: 0 concealed, 1..4 order of the called set, -2 concealed kan,
// 99 triplet completed by another player's discard.
inline constexpr int32_t kStatusConcealedKan = -2;
inline constexpr int32_t kStatusRonTriplet = 99;

struct Decomposition {
    int32_t shape = kShapeSets;
    int32_t pairKind = 0;
    int32_t pairFu = 0;
    int32_t sets = 0;
    std::array<int32_t, 4> setKind {};
    std::array<bool, 4> sequence {};
    std::array<int32_t, 4> status {};
    std::array<int32_t, 4> setFu {};
    int32_t fu = 0;
    int32_t han = 0;     // including dora
    int32_t yakuHan = 0; // dora excluded: decides whether the hand has a yaku
    int32_t ron = 0;
    int32_t dealerShare = 0;
    int32_t nonDealerShare = 0;
    std::array<YakuSlot, kYakuSlots> yaku {};
    int32_t yakuCount = 0;

    // Counts as concealed for the concealed-hand tests: status modulo 99 of 0 or less.
    bool setConcealed(int i) const { return status[i] % kStatusRonTriplet <= 0; }
    bool allConcealed() const
    {
        for (int i = 0; i < sets; ++i)
            if (!setConcealed(i))
                return false;
        return true;
    }
    bool hasTriplet(int kind) const
    {
        for (int i = 0; i < sets; ++i)
            if (!sequence[i] && setKind[i] == kind)
                return true;
        return false;
    }
    bool hasSequence(int start) const
    {
        for (int i = 0; i < sets; ++i)
            if (sequence[i] && setKind[i] == start)
                return true;
        return false;
    }

    // Adds a yaku to the first free slot; past the eighth, its han goes to
    // the eighth slot, which becomes "other". Dora count toward the total only.
    void add(Yaku y, int32_t h, bool isDora = false)
    {
        if (yakuCount < kYakuSlots) {
            yaku[yakuCount++] = {y, h};
        } else {
            yaku[kYakuSlots - 1].yaku = Yaku::Other;
            yaku[kYakuSlots - 1].han += h;
        }
        han += h;
        if (!isDora)
            yakuHan += h;
    }
    // Takes a yaku out again with its han (no effect when it is not in a slot).
    void remove(Yaku y)
    {
        for (int i = 0; i < yakuCount; ++i) {
            if (yaku[i].yaku != y)
                continue;
            han -= yaku[i].han;
            yakuHan -= yaku[i].han;
            for (int j = i + 1; j < yakuCount; ++j)
                yaku[j - 1] = yaku[j];
            yaku[--yakuCount] = {};
            return;
        }
    }
};

// What the yaku tests read from the hand itself.
struct HandFacts {
    std::array<int, kHandSize> kinds {}; // kind of each position
    int kanPositions = 0;                // positions carrying a kan meld code
    int winKind = 0;                     // kind of position 13
};

// Finds the yaku of one decomposition in the fixed order, then the dora.
// May change the fu (pinfu).
void findYaku(Decomposition& d, const HandRecord& record, const Rules& rules, const HandFacts& facts);

// Dora of the hand: indicators, kan groups, red fives.
int32_t countDora(const HandRecord& record, const Rules& rules);

} // namespace quoril::mahjong
