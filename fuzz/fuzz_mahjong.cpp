// libFuzzer target: the mahjong evaluator and the table operations on table
// states made from the input, as the scripts' variables may hold them
// (codes out of range, meld codes that fit no group, fifth copies, any mode,
// any counts), followed by a sequence of operations chosen by the input.
#include "mahjong/evaluator.h"
#include "mahjong/table.h"

#include <cstddef>
#include <cstdint>

using namespace quoril::mahjong;

namespace {

// Turns the fuzz bytes into a table state, runs the evaluator on each hand, then applies up to 64
// table operations. Input hands out the bytes in order and gives zeros once they run out, so even
// an empty input fills a complete state. Results are not compared with anything; a failure shows
// as a crash or a sanitizer report. The order of the reads is in effect the input format, so
// moving one changes what saved inputs mean.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Mostly plausible values, sometimes anything.
    int32_t value(int32_t plausible)
    {
        // Bytes below 200 give 0 to plausible, so value(5) with byte 13 gives 13 % 6 = 1. The
        // argument must not be negative.
        uint8_t b = byte();
        if (b < 200)
            return b % (plausible + 1);
        // Bytes 200 to 249 give even numbers from -20 to 78, slightly out of range for many
        // fields.
        if (b < 250)
            return static_cast<int32_t>(b) * 2 - 420;
        // The last six byte values take four more bytes, highest first, and can give any 32-bit
        // number.
        int32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // Tile codes, 600 and 0 most of the time.
    int32_t tile()
    {
        // An exhausted input reads as 0 here and so yields 600.
        uint8_t b = byte();
        if (b < 8)
            return 600;
        // A code is the kind times ten plus a copy number from 0 to 3. Nothing stops the same code
        // from being dealt twice.
        if (b < 240)
            return kAllKinds[b % 34] * 10 + (byte() & 3);
        return value(400);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void fillHand(Input& in, Hand& h)
{
    for (int i = 0; i < kHandSize; ++i) {
        h.tiles[i] = in.tile();
        uint8_t m = in.byte();
        // Mostly no meld; bytes 200 to 249 give -1 to 5, for example 200 % 7 - 1 = 3, and the rest
        // go through value.
        h.melds[i] = m < 200 ? 0 : m < 250 ? static_cast<int32_t>(m % 7) - 1 : in.value(6);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    TableState s;
    uint8_t modeByte = in.byte();
    // Modes 2 to 4 come from 240 of the 256 byte values; the others may give a mode that the loop
    // below has to screen out.
    s.mode = modeByte < 240 ? 2 + modeByte % 3 : in.value(10);
    fillHand(in, s.human.hand);
    for (PlayerState& p : s.computers)
        fillHand(in, p.hand);
    for (ComputerPlan& plan : s.plans) {
        for (int i = 0; i < kHandSize; ++i) {
            // These are bare kinds, without the factor of ten and copy number that a tile code
            // has.
            plan.targetKinds[i] = in.byte() < 230 ? kAllKinds[in.byte() % 34] : in.value(40);
            plan.targetMelds[i] = in.value(5);
        }
        plan.character = in.value(110);
        plan.strength = in.value(5);
        plan.ready = in.byte() & 1;
        plan.willCall = in.value(2);
    }
    for (PlayerState* p : {&s.human, &s.computers[0], &s.computers[1], &s.computers[2]}) {
        // The capacity is at least 1 but may be below six, while the loop fills six slots
        // regardless.
        p->discards.capacity = 1 + in.byte() % kDiscardCapacity;
        for (int i = 0; i < 6; ++i)
            p->discards.v[i] = in.byte() < 200 ? in.tile() : -1;
        p->seatWind = in.value(3);
        p->riichi = in.value(2);
        p->luck = in.value(115);
        p->unluck = in.value(115);
        p->score = in.value(300);
    }
    s.dora.capacity = 1 + in.byte() % kIndicatorCapacity;
    s.dora.v[0] = in.tile();
    s.kans = in.value(4);
    s.firstDealer = in.value(3);
    s.rotation = in.value(3);
    s.lastDiscard = in.tile();
    s.lastDiscarder = in.value(2);
    s.switchesInForce = in.byte() & 1;
    s.alternateRules = in.byte() & 1;

    // The evaluator alone, on every hand as it stands.
    for (int p : {0, 1, 2, kHuman}) {
        // A fresh record for each hand, with the old indicators cleared before one is set, so no
        // hand sees what was left by another.
        HandRecord r;
        r.hand = s.player(p).hand;
        r.clearIndicators();
        r.indicators[0] = in.tile();
        evaluateHand(r, Rules {});
        findWaits(r);
    }

    MahjongTable table(in.byte());
    table.newWall(s);
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        // Asked again at each step because the previous operation may have changed the state.
        bool sound = table.checkState(s);
        bool modeOk = s.mode >= 2 && s.mode <= 4;
        table.clearFault();
        uint8_t op = in.byte() % 24;
        int player = in.byte() < 200 ? in.byte() % 4 : in.value(9);
        int32_t tile = in.tile();
        // Operations 0 to 5 need only a mode from 2 to 4, while those from 6 up need the whole
        // state to pass checkState. A skipped step has already used its bytes, so the loop still
        // moves on.
        if (op < 6 && !modeOk)
            continue;
        if (op >= 6 && !sound)
            continue;
        // Cases 13 and 16 read further bytes of their own. Value 23 falls to the default, so a new
        // case also needs a larger modulus above.
        switch (op) {
        case 0: table.newWall(s); break;
        case 1: table.specialDeal(s); break;
        case 2: table.seatWinds(s); break;
        case 3: table.plainDraw(s); break;
        case 4: table.putBack(s, tile); break;
        case 5: table.addDoraIndicators(s); break;
        case 6: table.dealHuman(s); break;
        case 7: table.sortHand(s, player); break;
        case 8: table.humanDraw(s); break;
        case 9: table.computerDraw(s, player); break;
        case 10: table.evaluatePlayer(s, player); break;
        case 11: table.waitCount(s, player); break;
        case 12: table.riichiCheck(s); break;
        case 13: table.mayKan(s, in.byte() & 1); break;
        case 14: table.kan(s, player, tile); break;
        case 15: table.pon(s, player, tile); break;
        case 16: table.chi(s, player, tile, in.value(30)); break;
        case 17: table.furiten(s, player); break;
        case 18: table.discardPosition(s, player); break;
        case 19: table.targetDiscard(s, player, tile); break;
        case 20: table.takeTarget(s, player); break;
        case 21: table.computerPon(s, player); break;
        case 22: table.computerChi(s, player); break;
        default: table.exhaustiveDraw(s); break;
        }
    }
    return 0;
}
