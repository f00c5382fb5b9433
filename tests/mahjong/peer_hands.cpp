// Writes random winning hands with our evaluation, one JSON line each, for
// the cross-check against the peer scoring library (peer_check.js):
//   mahjong_peer_hands COUNT SEED
#include "random_hands.h"

#include "mahjong/evaluator.h"

#include <cstdio>
#include <cstdlib>

using namespace quoril::mahjong;
using namespace quoril::mahjong::testing;

// Generates COUNT random winning hands from SEED, evaluates them and prints one JSON object per
// line. Evaluation fills the hand record, and the output then combines its results with the hand
// in the peer's notation, the waits before the win and a few notes on the shape. A wrong number of
// arguments ends the run with status 2.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mahjong_peer_hands COUNT SEED\n");
        return 2;
    }
    int count = std::atoi(argv[1]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[2])));
    for (int n = 0; n < count; ++n) {
        RandomHand h = randomWinningHand(random);
        HandRecord& r = h.record;
        // Must run before the lines below, which read the shares, han, fu and yaku from the
        // record.
        int32_t ron = evaluateHand(r, h.rules);
        // A dealer's tsumo is paid by three players alike; otherwise the dealer pays one share and
        // two players the other, as in 7 + 2 * 4 = 15, printed as 1500.
        int32_t total = !r.tsumo ? ron : r.dealer() ? 3 * r.dealerShare : r.dealerShare + 2 * r.nonDealerShare;
        KindCounts counts = concealedCounts(r.hand);
        std::string indicators;
        for (int32_t t : r.indicators) {
            if (t == -1)
                break;
            // The first two characters drop the ron mark: "m3+" becomes "m3".
            indicators += std::string(indicators.empty() ? "" : ",") + "\"" + peerTileText(t).substr(0, 2) + "\"";
        }
        std::string yaku;
        for (int i = 0; i < r.yakuCount; ++i)
            yaku += std::string(i ? "," : "") + "[" + std::to_string(static_cast<int>(r.yaku[i].yaku)) + "," +
                std::to_string(r.yaku[i].han) + ",\"" + yakuName(r.yaku[i].yaku) + "\"]";
        // Shapes our reading rule splits one way only: three kinds in a row
        // held three times each.
        bool tripletRun = false;
        // No tile has kind 10 or 20, so a run cannot cross from one suit into the next.
        for (int k = 1; k <= 27; ++k)
            tripletRun = tripletRun || (isSuit(k) && isSuit(k + 2) && counts.n[k] >= 3 && counts.n[k + 1] >= 3 &&
                                        counts.n[k + 2] >= 3);
        int winKind = kindOf(r.hand.tiles[kDrawPosition]);
        // The waits are searched in a fresh record, which leaves the evaluated one as it is for
        // printing.
        HandRecord before;
        before.hand = beforeTheWin(r.hand);
        int waitCount = findWaits(before);
        std::string waits;
        for (int i = 0; i < waitCount; ++i)
            waits += std::string(i ? "," : "") + "\"" + "mpsz"[before.waits[i] / 10] + std::to_string(before.waits[i] % 10) + "\"";
        int redFives = 0;
        for (int32_t t : r.hand.tiles)
            redFives += isRedFive(t) ? 1 : 0;
        // On a ron the winning tile is left out of "hand" and given as "rongpai"; on a tsumo it
        // ends "hand" and "rongpai" is null. The temporary strings behind the c_str() calls live
        // until the whole printf call is done.
        std::printf("{\"hand\":\"%s\",\"rongpai\":%s,\"menfeng\":%d,\"zhuangfeng\":%d,\"lizhi\":%d,\"yifa\":%s,"
                    "\"lingshang\":%s,\"haidi\":%d,\"baopai\":[%s],"
                    "\"before\":\"%s\",\"waits\":[%s],"
                    "\"ours\":{\"total\":%d,\"han\":%d,\"fu\":%d,\"yaku\":[%s]},"
                    "\"notes\":{\"winTriplet\":%s,\"tripletRun\":%s,\"redFives\":%d}}\n",
                    peerHandText(r.tsumo ? r.hand : beforeTheWin(r.hand), r.tsumo != 0).c_str(),
                    r.tsumo ? "null" : ("\"" + peerTileText(r.hand.tiles[kDrawPosition]) + "\"").c_str(), r.seatWind,
                    r.roundWind, r.riichi, r.ippatsu ? "true" : "false", r.rinshan ? "true" : "false",
                    r.lastTile ? (r.tsumo ? 1 : 2) : 0, indicators.c_str(), peerHandText(before.hand, false).c_str(),
                    waits.c_str(), total * 100, r.han, r.fu, yaku.c_str(),
                    counts.n[winKind] >= 3 ? "true" : "false", tripletRun ? "true" : "false", redFives);
    }
    return 0;
}
