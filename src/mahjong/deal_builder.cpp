// The deal workspace: availability per kind and the pick primitives of the
// target-hand recipes.
#include "mahjong/deal_builder.h"

#include <vector>

namespace quoril::mahjong {

// Keeps one hand under construction and the count of copies still free for each kind, and moves
// tiles between the two. begin clears both and must run before any pick, since it also stores the
// random generator. The class picks collect the kinds that fit, draw one and hand it to the pick
// of a fixed kind, which checks that the whole group can be taken before put writes it. Filled
// positions stay a gapless run from index 0, which put and reset rely on.
void DealBuilder::begin(int mode, MahjongRandom& random, bool first)
{
    m_mode = mode;
    m_random = &random;
    m_first = first;
    m_avail.fill(0);
    // Four copies of each kind, but none of 2 to 8 with three players: there 1 and 9 start at 4
    // and 5 starts at 0.
    for (int k : kAllKinds)
        m_avail[k] = (mode == 3 && k >= 2 && k <= 8) ? 0 : 4;
    m_target = {};
    m_target.kinds.fill(-1);
    m_target.melds.fill(0);
    m_filled = 0;
}

void DealBuilder::reset()
{
    for (int i = 0; i < m_filled; ++i)
        if (isKind(m_target.kinds[i]))
            ++m_avail[m_target.kinds[i]];
    m_target.kinds.fill(-1);
    m_target.melds.fill(0);
    m_target.willCall = m_target.willRiichi = 0;
    m_filled = 0;
}

void DealBuilder::put(int kind, int32_t meld)
{
    // A full target drops the tile before the count is touched, so both stay in step. The kind
    // itself is used as an index unchecked.
    if (m_filled >= 14)
        return;
    m_target.kinds[m_filled] = kind;
    m_target.melds[m_filled] = meld;
    ++m_filled;
    --m_avail[kind];
}

int DealBuilder::free() const { return 14 - m_filled; }

DealBuilder::Class DealBuilder::suitToClass(int suit) const
{
    return suit == 0 ? Class::Characters : suit == 1 ? Class::Circles : Class::Bamboo;
}

bool DealBuilder::inClass(int k, Class c) const
{
    // With three players north is never picked, and "characters" means any.
    if (m_mode == 3 && k == kNorth)
        return false;
    if (m_mode == 3 && c == Class::Characters)
        c = Class::Any;
    switch (c) {
    case Class::Any:
        return true;
    case Class::Simples:
        return isSimple(k);
    case Class::Characters:
        return k >= 1 && k <= 9;
    case Class::Circles:
        return k >= 11 && k <= 19;
    case Class::Bamboo:
        return k >= 21 && k <= 29;
    case Class::Honours:
        return isHonour(k);
    case Class::TerminalsOrHonours:
        return isTerminalOrHonour(k);
    case Class::Dragons:
        return isDragon(k);
    case Class::Outside:
        // 1 and 7 are the starts of 1-2-3 and 7-8-9, so this class describes sequence starts.
        return isSuit(k) && (numberOf(k) == 1 || numberOf(k) == 7);
    }
    return false;
}

bool DealBuilder::pairOf(int kind)
{
    if (!has(kind, 2) || free() < 2)
        return false;
    put(kind, 0);
    put(kind, 0);
    return true;
}

bool DealBuilder::tripletOf(int kind)
{
    if (!has(kind, 3) || free() < 3)
        return false;
    for (int i = 0; i < 3; ++i)
        put(kind, kMeldPon);
    return true;
}

bool DealBuilder::sequenceAt(int start, int need)
{
    if (!isSuit(start) || numberOf(start) > 7 || free() < 3)
        return false;
    // need only raises the number of copies asked for; one of each is taken.
    for (int k = start; k < start + 3; ++k)
        if (!has(k, need) || (m_mode == 3 && k == kNorth))
            return false;
    for (int i = 0; i < 3; ++i)
        put(start + i, 1 + i);
    return true;
}

// Picks uniformly among the kinds that fit; a pick with nothing left in its
// class widens to "any" (the pair too, so that a deal always ends).
bool DealBuilder::pair(Class c)
{
    for (Class cls : {c, Class::Any}) {
        std::vector<int> fits;
        for (int k : kAllKinds)
            if (inClass(k, cls) && has(k, 2))
                fits.push_back(k);
        if (!fits.empty())
            return pairOf(fits[m_random->below(static_cast<int>(fits.size()))]);
    }
    return false;
}

bool DealBuilder::triplet(Class c)
{
    for (Class cls : {c, Class::Any}) {
        std::vector<int> fits;
        // Triplets have no outside class, so such a request goes straight to the second pass.
        for (int k : kAllKinds)
            if (inClass(k, cls) && cls != Class::Outside && has(k, 3))
                fits.push_back(k);
        if (!fits.empty())
            return tripletOf(fits[m_random->below(static_cast<int>(fits.size()))]);
    }
    return false;
}

bool DealBuilder::sequence(Class c)
{
    for (Class cls : {c, Class::Any}) {
        std::vector<int> fits;
        for (int k : kAllKinds) {
            if (!isSuit(k) || numberOf(k) > 7)
                continue;
            // Start 6 gives 6-7-8; a start of 7 would bring in the 9.
            bool classOk = cls == Class::Simples ? (numberOf(k) >= 2 && numberOf(k) <= 6) : inClass(k, cls);
            if (classOk && has(k, 1) && has(k + 1, 1) && has(k + 2, 1))
                fits.push_back(k);
        }
        if (!fits.empty())
            return sequenceAt(fits[m_random->below(static_cast<int>(fits.size()))]);
    }
    return false;
}

} // namespace quoril::mahjong
