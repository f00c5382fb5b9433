// A readable notation for hands in tests: "123m456p789s11z 222z+".
//
// The first word lists the concealed tiles, digits before their suit
// (m characters, p circles, s bamboo, z honours 1-7 = east south west north
// white green red); its last tile is the winning tile, placed at position 13.
// Every further word is a called set, ending with its kind: "-" chi,
// "+" pon, "*" open kan, "#" concealed kan (kans written with four tiles).
// "0p" is a red five. Copies are numbered so that no tile code repeats.
#pragma once

#include "mahjong/hand.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::mahjong::testing {

// Kinds of a run of tiles such as "19m19p" or "1z".
std::vector<int> parseKinds(std::string_view text);

// A hand of 14 positions (13 when the first word holds one tile fewer: the
// last position then stays empty), or nothing for a malformed text.
std::optional<Hand> parseHand(std::string_view text);

// The tile code of one tile such as "3m" (copy 3, or a red five for "0p").
int32_t tileCode(std::string_view text);

// The kind written as "3m".
std::string kindText(int kind);

} // namespace quoril::mahjong::testing
