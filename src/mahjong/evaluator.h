// Hand evaluation: winning shape, decompositions, fu, yaku, dora and
// points of fourteen tiles, and the waits of thirteen.
#pragma once

#include "mahjong/hand_record.h"
#include "mahjong/hand_shape.h"

#include <cstdint>

namespace quoril::mahjong {

// Evaluates the record's fourteen tiles (position 13 the winning tile) and
// fills its results. Returns the ron points in units of 100, or 0 when the
// hand is not a winning hand with a yaku (the results are then cleared).
// A hand that fails checkHand() is never a winning hand.
int32_t evaluateHand(HandRecord& record, const Rules& rules);

// The kinds that complete the record's first thirteen positions (position
// 13 is ignored), in increasing order, written to record.waits ending with
// -1. Returns how many there are.
int32_t findWaits(HandRecord& record);

// Histogram of the concealed tiles (meld code 0) of positions 0..last.
KindCounts concealedCounts(const Hand& hand, int last = kHandSize - 1);

} // namespace quoril::mahjong
