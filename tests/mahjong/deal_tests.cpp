// The special deal: every character's recipe in every mode yields a complete
// target within the availability (or its fallback), the named cases of the
// recipes, the priority order and the reserved tiles.
#include "mahjong/deal_builder.h"
#include "mahjong/evaluator.h"
#include "mahjong/table.h"

#include <gtest/gtest.h>

using namespace quoril::mahjong;

namespace {

KindCounts countsOf(const TargetHand& t)
{
    KindCounts c;
    for (int32_t k : t.kinds)
        if (isKind(k))
            ++c.n[k];
    return c;
}

// Pairs carry 0, planned pons 4 on three equal kinds, planned chis 1 2 3
// on a run of one suit.
void expectSoundCodes(const TargetHand& t)
{
    for (int i = 0; i < 14;) {
        int32_t m = t.melds[i];
        if (m == 0) {
            ++i;
            continue;
        }
        ASSERT_LE(i + 3, 14);
        if (m == kMeldPon) {
            EXPECT_EQ(t.kinds[i + 1], t.kinds[i]);
            EXPECT_EQ(t.kinds[i + 2], t.kinds[i]);
            EXPECT_EQ(t.melds[i + 1], kMeldPon);
        } else {
            ASSERT_EQ(m, 1) << "position " << i;
            EXPECT_EQ(t.melds[i + 1], 2);
            EXPECT_EQ(t.melds[i + 2], 3);
            EXPECT_EQ(t.kinds[i + 1], t.kinds[i] + 1);
            EXPECT_EQ(t.kinds[i + 2], t.kinds[i] + 2);
            EXPECT_TRUE(isSuit(t.kinds[i]) && numberOf(t.kinds[i]) <= 7);
        }
        i += 3;
    }
}

} // namespace

TEST(mahjong_Deal, EveryCharacterInEveryModeGetsACompleteTarget)
{
    MahjongRandom random(11);
    DealBuilder builder;
    for (int mode : {2, 3, 4}) {
        for (int character = 0; character <= 108; ++character) {
            for (int round = 0; round < 12; ++round) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " character " << character);
                TargetHand t = builder.build(character, mode, round % 2 == 0, random);
                for (int32_t k : t.kinds)
                    ASSERT_TRUE(isKind(k));
                KindCounts c = countsOf(t);
                for (int k : kAllKinds)
                    EXPECT_LE(c.n[k], 4) << "kind " << k;
                EXPECT_NE(completeShape(c), kIncomplete);
                expectSoundCodes(t);
                if (HasFailure())
                    return;
                EXPECT_TRUE(t.willCall == 0 || t.willCall == 1);
                EXPECT_TRUE(t.willRiichi == 0 || t.willRiichi == 1);
                if (character == 102) {
                    EXPECT_EQ(c.n[kWhite], 0);
                }
                if (mode == 3) {
                    // Picks never yield north or characters 2..8; only the fixed
                    // three-colour recipe names tiles without looking, and
                    // thirteen orphans lists the orphans with north among them.
                    bool fixedThreeColour = character == 17 || character == 22 || character == 40 ||
                        character == 45 || character == 52 || character == 72;
                    if (!isThirteenOrphans(c)) {
                        EXPECT_EQ(c.n[kNorth], 0);
                    }
                    if (!fixedThreeColour) {
                        for (int k = 2; k <= 8; ++k)
                            EXPECT_EQ(c.n[k], 0) << "characters " << k;
                    }
                }
            }
        }
    }
}

TEST(mahjong_Deal, NamedRecipesMakeTheirShapes)
{
    MahjongRandom random(5);
    DealBuilder builder;
    int orphans = 0, pairs = 0;
    for (int round = 0; round < 40; ++round) {
        // Character 59 is marked special and always finds its fourteen orphans.
        TargetHand t = builder.build(59, 4, true, random);
        EXPECT_TRUE(isThirteenOrphans(countsOf(t)));
        EXPECT_EQ(t.willCall, 0);
        EXPECT_EQ(t.willRiichi, 0);
        // Characters 27 and 6 take their own recipe half of the time.
        orphans += isThirteenOrphans(countsOf(builder.build(27, 4, true, random)));
        KindCounts p = countsOf(builder.build(6, 4, true, random));
        if (completeShape(p) == kSevenPairsShape) {
            ++pairs;
            for (int k : kAllKinds)
                EXPECT_TRUE(p.n[k] == 0 || p.n[k] == 2) << "seven different pairs";
        }
    }
    EXPECT_GT(orphans, 5);
    EXPECT_GT(pairs, 5);
}

TEST(mahjong_Deal, PriorityProgressAndReservedTiles)
{
    MahjongTable table(3);
    TableState s;
    s.mode = 4;
    for (int p = 0; p < 3; ++p) {
        s.plans[p].strength = 0; // r = random mod 4 each
        s.plans[p].character = 59;
    }
    int firstCounts[3] = {};
    for (int round = 0; round < 60; ++round) {
        table.newWall(s);
        table.specialDeal(s);
        ++firstCounts[s.priority];
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(s.plans[p].progress, 12); // character 59, whatever the difficulty
        // Only the first in priority order has its target reserved.
        int reserved = 0;
        for (int i = table.wall().position(); i < table.wall().size(); ++i)
            reserved += table.wall().reservedAt(i);
        EXPECT_EQ(reserved, 14);
        for (int k : kAllKinds) {
            int target = 0;
            for (int32_t t : s.plans[s.priority].targetKinds)
                target += t == k;
            EXPECT_EQ(table.wall().allLeft(k) - table.wall().unreservedLeft(k), target) << k;
        }
    }
    // Equal strengths: ties keep the lower number, so player 0 leads most often.
    EXPECT_GT(firstCounts[0], firstCounts[2]);

    // Difficulty raises the progress value of everyday characters.
    s.plans[0].character = s.plans[1].character = s.plans[2].character = 1;
    table.setDifficulty(4);
    table.newWall(s);
    table.specialDeal(s);
    for (int p = 0; p < 3; ++p) {
        EXPECT_GE(s.plans[p].progress, 9);
        EXPECT_LE(s.plans[p].progress, 11);
    }
}
