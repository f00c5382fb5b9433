// The deal workspace and the target-hand recipes: for one computer player,
// a target of fourteen kinds with meld codes (pairs 0, planned pons 4,
// planned chis 1 2 3), and whether it will call and declare riichi.
#pragma once

#include "mahjong/mahjong_random.h"
#include "mahjong/tiles.h"

#include <array>
#include <cstdint>

namespace quoril::mahjong {

struct TargetHand {
    std::array<int32_t, 14> kinds {};
    std::array<int32_t, 14> melds {};
    int32_t willCall = 0;
    int32_t willRiichi = 0;
};

class DealBuilder {
public:
    // Builds the target of a character number for the mode. `firstInOrder`
    // marks the player first in priority order (one recipe asks).
    TargetHand build(int character, int mode, bool firstInOrder, MahjongRandom& random);

    // The availability counts left after the last build (tests check that
    // no target takes a fifth copy).
    int available(int kind) const { return isKind(kind) ? m_avail[kind] : 0; }

    // Everything below is the workspace of one build; public for the recipes.
    enum class Class : uint8_t { Any, Simples, Characters, Circles, Bamboo, Honours, TerminalsOrHonours, Dragons, Outside };

    bool pair(Class c);
    bool triplet(Class c);
    bool sequence(Class c);
    bool pairOf(int kind);
    bool tripletOf(int kind);
    bool sequenceAt(int start, int need = 1);
    // Counts a kind written into the target without the availability check.
    void takeForced(int kind);
    // Undoes the target so far: its tiles go back to the availability.
    void reset();
    int suitClass(int suit) const;
    int randomSuit() { return m_random->below(3); }
    Class suitToClass(int suit) const;
    bool has(int kind, int n) const { return isKind(kind) && m_avail[kind] >= n; }
    int free() const;
    MahjongRandom& rng() { return *m_random; }
    int mode() const { return m_mode; }
    bool firstInOrder() const { return m_first; }
    TargetHand& target() { return m_target; }

private:
    void begin(int mode, MahjongRandom& random, bool first);
    bool inClass(int kind, Class c) const;
    void put(int kind, int32_t meld);

    std::array<int8_t, kKindSlots> m_avail {};
    TargetHand m_target;
    int m_filled = 0;
    int m_mode = 4;
    bool m_first = false;
    MahjongRandom* m_random = nullptr;
};

} // namespace quoril::mahjong
