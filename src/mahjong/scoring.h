// The score table: han and fu to the ron payment and the tsumo shares, all
// in units of 100 points.
#pragma once

#include <cstdint>

namespace quoril::mahjong {

struct Points {
    int32_t ron = 0;
    // A dealer's win: what each player pays on tsumo. A non-dealer's win:
    // what the dealer pays on tsumo.
    int32_t dealerShare = 0;
    // A non-dealer's win: what each other non-dealer pays on tsumo.
    int32_t nonDealerShare = 0;
};

// Fu rounded up to a multiple of 10, except 25 (seven pairs).
int32_t roundFu(int32_t fu);

// Points of `han` (yakuman counting 100 each) at `fu` (already rounded).
Points pointsFor(int32_t han, int32_t fu, bool dealer);

// The limit class the scripts show: 0 below mangan .. 7 triple yakuman and more.
int32_t limitClass(int32_t ron, bool dealer);

} // namespace quoril::mahjong
