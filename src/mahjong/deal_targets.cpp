// The special deal: priority order of the computer players, their progress
// values and their target hands, with the first player's tiles reserved.
#include "mahjong/table.h"

#include <algorithm>
#include <array>

namespace quoril::mahjong {

// Draws an order among the computer players, weighted by strength, then walks it to give each one
// a progress value and a target hand. The winner of the draw becomes s.priority, is flagged in its
// call to m_deal.build, and alone has its target kinds reserved in m_wall. The plan's target tiles
// start out empty.
void MahjongTable::specialDeal(TableState& s)
{
    const int count = s.computerCount();
    std::array<int, kComputers> order {0, 1, 2};
    std::array<int32_t, kComputers> draw {};
    for (int i = 0; i < count; ++i)
        draw[i] = m_random.below(4 * std::clamp(s.plans[i].strength, 0, 1000000) + 4);
    // Only the first count entries take part. Equal draws keep the lower player index first
    // because the sort is stable.
    std::stable_sort(order.begin(), order.begin() + count, [&](int a, int b) { return draw[a] > draw[b]; });
    s.priority = order[0];

    static constexpr int32_t kDifficultyTerm[5] = {0, 1, 2, 3, 5};
    for (int n = 0; n < count; ++n) {
        int p = order[n];
        ComputerPlan& plan = s.plans[p];
        if (s.alternateRules)
            plan.progress = m_random.chance(2, 3) ? m_random.below(3) + 4 : m_random.below(3) + 5;
        else if (s.mode == 2)
            plan.progress = m_random.below(3) + 4;
        else
            plan.progress = kDifficultyTerm[std::clamp(m_difficulty, 0, 4)] + m_random.below(3) + 4;
        // Replaces whatever the branches above drew, so this character's progress is 12 in every
        // mode.
        if (plan.character == 59)
            plan.progress = 12;

        TargetHand target = m_deal.build(plan.character, s.mode, n == 0, m_random);
        if (n == 0)
            for (int32_t k : target.kinds)
                if (isKind(k))
                    m_wall.reserve(k);
        plan.targetKinds = target.kinds;
        plan.targetMelds = target.melds;
        plan.willCall = target.willCall;
        plan.willRiichi = target.willRiichi;
        plan.ready = 0;
        plan.targetTiles.fill(kEmpty);
        plan.targetTileMelds.fill(kMeldConcealed);
    }
}

} // namespace quoril::mahjong
