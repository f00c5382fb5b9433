// Random complete hands for the cross-check and the benchmark: four sets and
// a pair (some called, some kans), seven pairs or thirteen orphans, with a
// random situation of the win, and their form in the peer library's notation.
#pragma once

#include "mahjong/hand_record.h"

#include <random>
#include <string>

namespace quoril::mahjong::testing {

struct RandomHand {
    HandRecord record;
    Rules rules;
};

// A complete hand with a random situation (never the first go-around).
RandomHand randomWinningHand(std::mt19937& random);

// The thirteen tiles before the win (position 13 emptied).
Hand beforeTheWin(const Hand& hand);

// The peer's notation: concealed tiles ("m123p406"; a tsumo ends with the
// drawn tile), then the called sets after commas ("m3-45", "z111=",
// "m5555=", "p1111").
std::string peerHandText(const Hand& hand, bool withWinningTile);
// The winning tile as a ron tile of the peer ("m3+").
std::string peerTileText(int32_t code);

} // namespace quoril::mahjong::testing
