// Hand evaluation from a table of hands in the readable notation: yaku with
// their han, fu at their edges, the score table, decompositions and waits.
#include "hand_notation.h"

#include "mahjong/evaluator.h"
#include "mahjong/scoring.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quoril::mahjong;
using quoril::mahjong::testing::parseHand;
using quoril::mahjong::testing::parseKinds;
using quoril::mahjong::testing::tileCode;

namespace {

// "tsumo riichi=2 ippatsu seat=1 round=0 first last rinshan dora=1m,2p
// nokuitan notsumopin red": the situation of a win. Seat 1 (a non-dealer)
// unless given.
HandRecord recordFor(const std::string& handText, const std::string& situation, Rules& rules)
{
    HandRecord r;
    auto hand = parseHand(handText);
    EXPECT_TRUE(hand.has_value()) << handText;
    if (hand)
        r.hand = *hand;
    r.seatWind = 1;
    r.clearIndicators();
    std::istringstream words(situation);
    std::string w;
    while (words >> w) {
        std::string key = w.substr(0, w.find('='));
        std::string value = w.find('=') == std::string::npos ? "1" : w.substr(w.find('=') + 1);
        if (key == "tsumo")
            r.tsumo = 1;
        else if (key == "riichi")
            r.riichi = std::stoi(value);
        else if (key == "ippatsu")
            r.ippatsu = 1;
        else if (key == "seat")
            r.seatWind = std::stoi(value);
        else if (key == "round")
            r.roundWind = std::stoi(value);
        else if (key == "first")
            r.firstTurn = 1;
        else if (key == "last")
            r.lastTile = 1;
        else if (key == "rinshan")
            r.rinshan = 1;
        else if (key == "nokuitan")
            rules.openTanyao = false;
        else if (key == "notsumopin")
            rules.tsumoPinfu = false;
        else if (key == "red")
            rules.redFives = true;
        else if (key == "dora") {
            size_t n = 0, start = 0;
            while (start < value.size()) {
                size_t end = value.find(',', start);
                if (end == std::string::npos)
                    end = value.size();
                r.indicators[n++] = tileCode(value.substr(start, end - start));
                start = end + 1;
            }
        } else
            ADD_FAILURE() << "unknown situation word " << w;
    }
    return r;
}

struct Case {
    const char* hand;
    const char* situation;
    std::vector<YakuSlot> yaku;
    int32_t fu, han, ron, dealerShare, nonDealerShare;
};

std::string describe(const HandRecord& r)
{
    std::string s;
    for (int i = 0; i < r.yakuCount; ++i)
        s += std::string(yakuName(r.yaku[i].yaku)) + " " + std::to_string(r.yaku[i].han) + ", ";
    return s + "fu " + std::to_string(r.fu) + " han " + std::to_string(r.han) + " ron " + std::to_string(r.score);
}

using Y = Yaku;
constexpr int32_t kYm = kYakumanHan;

const Case kCases[] = {
    // Edge wait of 1-2-3 on the 3: no pinfu; 30 + 2 rounds to 40.
    {"11223m456p789s99s3m", "", {{Y::DoubleSequence, 1}}, 40, 1, 13, 7, 4},
    // Two readings: the later one (pinfu on the 2 of 2-3-4) scores more and wins.
    {"2334455m678p789s2m", "", {{Y::Pinfu, 1}, {Y::DoubleSequence, 1}}, 30, 2, 20, 10, 5},
    // Dealer 1 han 30 fu: ron 1500, each pays 500.
    {"23478m567p34566s9m", "seat=0", {{Y::Pinfu, 1}}, 30, 1, 15, 5, 0},
    // Pinfu tsumo stays 20 fu; without tsumo pinfu the hand is 30 fu, tsumo only.
    {"23478m567p34566s9m", "tsumo", {{Y::Pinfu, 1}, {Y::SelfDraw, 1}}, 20, 2, 13, 7, 4},
    {"23478m567p34566s9m", "tsumo notsumopin", {{Y::SelfDraw, 1}}, 30, 1, 10, 5, 3},
    // Open pinfu shape with one yaku, and with two: 20 fu counts 30 both times.
    {"456p345s66s67m8m 234m-", "", {{Y::AllSimples, 1}}, 30, 1, 10, 5, 3},
    {"234p234s66s67m8m 234m-", "", {{Y::ThreeColourSequences, 1}, {Y::AllSimples, 1}}, 30, 2, 20, 10, 5},
    // Open tanyao off while the switches are in force: no yaku, no win.
    {"456p345s66s67m8m 234m-", "nokuitan", {}, 0, 0, 0, 0, 0},
    // Non-dealer 4 han 40 fu is capped at mangan: 8000, dealer 4000, others 2000.
    {"111m234p567s789s5s5s", "riichi=1 ippatsu dora=1p,2p",
     {{Y::Riichi, 1}, {Y::Ippatsu, 1}, {Y::Dora2, 2}}, 40, 4, 80, 40, 20},
    // Shanpon won on the triplet tile: +2 wait fu, the triplet counts open.
    {"22m234p55p345s678s2m", "", {{Y::AllSimples, 1}}, 40, 1, 13, 7, 4},
    // Nine yaku: the eighth slot becomes "other" and holds the rest.
    {"234m234p234s34s55p2s", "tsumo riichi=1 ippatsu last dora=1m",
     {{Y::Riichi, 1}, {Y::Ippatsu, 1}, {Y::Pinfu, 1}, {Y::ThreeColourSequences, 2}, {Y::DoubleSequence, 1},
      {Y::AllSimples, 1}, {Y::LastTile, 1}, {Y::Other, 2}},
     20, 10, 160, 80, 40},
    // Nine dora: one slot with 9 han.
    {"555p555s234s6m6m 555m+", "dora=4m,4p,4s", {{Y::ThreeColourTriplets, 2}, {Y::AllSimples, 1}, {Y::DoraMany, 9}},
     40, 12, 240, 120, 60},
    // A kan counts its implied fourth tile as dora; red fives when on.
    {"345s678s9m9m 2222m* 555z+", "dora=1m", {{Y::White, 1}, {Y::Dora4, 4}}, 40, 5, 80, 40, 20},
    {"345s678s9m9m 777z+ 005p+", "dora=4p red", {{Y::Red, 1}, {Y::DoraMany, 5}}, 30, 6, 120, 60, 30},
    {"345s678s999m1m1m 555z+", "dora=9p,8p red", {{Y::White, 1}}, 40, 1, 13, 7, 4},
    // Seven pairs: 25 fu; with tsumo 3 han.
    {"1199m2288p3377s5z5z", "", {{Y::SevenPairs, 2}}, 25, 2, 16, 8, 4},
    {"1199m2288p3377s5z5z", "tsumo", {{Y::SevenPairs, 2}, {Y::SelfDraw, 1}}, 25, 3, 32, 16, 8},
    {"11223344556677z", "", {{Y::AllHonours, kYm}}, 25, kYm, 320, 160, 80},
    // Two double sequences beat the seven-pairs reading.
    {"223344m556677p9s9s", "", {{Y::TwoDoubleSequences, 3}}, 40, 3, 52, 26, 13},
    // Flushes, straight, outside hands, terminals and honours.
    {"123m456m1z1z 777z+ 999m+", "", {{Y::HalfFlush, 2}, {Y::Red, 1}}, 40, 3, 52, 26, 13},
    {"123456789345m2m2m", "", {{Y::FullFlush, 6}, {Y::Straight, 2}}, 40, 8, 160, 80, 40},
    {"123m789p999s1z1z 789s-", "seat=2", {{Y::Outside, 1}}, 40, 1, 13, 7, 4},
    {"123m789m123p999s1s1s", "", {{Y::PureOutside, 3}}, 40, 3, 52, 26, 13},
    {"111m999p999s2z2z 111z+", "",
     {{Y::ThreeConcealed, 2}, {Y::AllTriplets, 2}, {Y::AllTerminalsHonours, 2}, {Y::East, 1}}, 60, 7, 120, 60, 30},
    {"555z666z123m456m7z7z", "", {{Y::LittleDragons, 2}, {Y::HalfFlush, 3}, {Y::White, 1}, {Y::Green, 1}}, 50, 7, 120, 60, 30},
    // Kans: fu of open and concealed kans, three kans.
    {"567s1m1m 2222m* 3333p* 4444s#", "", {{Y::ThreeKans, 2}}, 60, 2, 39, 20, 10},
    {"234m234p11z22z2z 234s-", "", {{Y::ThreeColourSequences, 1}, {Y::South, 1}}, 30, 2, 20, 10, 5},
    {"222p333p444p5s5s 789m-", "", {{Y::ThreeStepTriplets, 2}, {Y::ThreeConcealed, 2}}, 40, 4, 80, 40, 20},
    // Seat and round wind the same: a triplet is double, the pair 2 fu only.
    {"123m456p789s1z1z 222z+", "seat=1 round=1", {{Y::DoubleSouth, 2}}, 30, 2, 20, 10, 5},
    {"123m456p789s1z1z 222z+", "seat=0 round=0", {}, 0, 0, 0, 0, 0},
    {"123m456p789s11z222z", "riichi=2 seat=0 round=0", {{Y::DoubleRiichi, 2}}, 40, 2, 39, 13, 0},
    {"123m456p789s9m9m 1111z#", "tsumo rinshan seat=0 round=0",
     {{Y::AfterKan, 1}, {Y::SelfDraw, 1}, {Y::DoubleEast, 2}}, 60, 4, 120, 40, 0},
    // Yakuman.
    {"123m456p789s111z2z2z", "tsumo first seat=0", {{Y::Tenhou, kYm}}, 0, kYm, 480, 160, 0},
    {"123m456p789s111z2z2z", "tsumo first", {{Y::Chiihou, kYm}}, 0, kYm, 320, 160, 80},
    {"123m456p789s111z2z2z", "first", {{Y::Renhou, kYm}}, 0, kYm, 320, 160, 80},
    {"1112345678999m5m", "", {{Y::NineGates, kYm}}, 0, kYm, 320, 160, 80},
    {"234s234s666s88s66z8s", "", {{Y::AllGreen, kYm}}, 0, kYm, 320, 160, 80},
    {"2233445566778p8p", "", {{Y::BigWheels, kYm}}, 0, kYm, 320, 160, 80},
    {"111z222z333z55z66z6z", "", {{Y::AllHonours, kYm}}, 0, kYm, 320, 160, 80},
    {"555z666z777z123m9m9m", "", {{Y::BigDragons, kYm}}, 0, kYm, 320, 160, 80},
    {"66655m 789m- 789m- 789m-", "", {{Y::MillionStones, kYm}}, 0, kYm, 320, 160, 80},
    {"1m1m 2222m* 3333p* 4444s# 5555s#", "", {{Y::FourKans, kYm}}, 0, kYm, 320, 160, 80},
    {"333m444m555m9p9p 222m+", "", {{Y::FourStepTriplets, kYm}}, 0, kYm, 320, 160, 80},
    {"111m999m111p1s1s 999p+", "", {{Y::AllTerminals, kYm}}, 0, kYm, 320, 160, 80},
    {"222z333z444z9m9m 111z+", "", {{Y::BigWinds, 2 * kYm}}, 0, 2 * kYm, 640, 320, 160},
    {"222z333z123m4z4z 111z+", "", {{Y::LittleWinds, kYm}}, 0, kYm, 320, 160, 80},
    {"11m222p333s444s99m1m", "tsumo", {{Y::FourConcealed, kYm}}, 0, kYm, 320, 160, 80},
    {"111m222p333s444s9m9m", "", {{Y::FourConcealedSingle, 2 * kYm}}, 0, 2 * kYm, 640, 320, 160},
    {"19m19p19s1234567z1m", "", {{Y::ThirteenOrphans, kYm}}, 0, kYm, 320, 160, 80},
    {"19m19p19s1234567z1m", "seat=0", {{Y::ThirteenOrphans, kYm}}, 0, kYm, 480, 160, 0},
    // Not complete, and complete without a yaku.
    {"123m456p789s1234z", "", {}, 0, 0, 0, 0, 0},
    {"123m456p789s5s5s 678m-", "", {}, 0, 0, 0, 0, 0},
};

} // namespace

TEST(mahjong_Evaluation, TableOfHands)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.hand) + " [" + c.situation + "]");
        Rules rules;
        HandRecord r = recordFor(c.hand, c.situation, rules);
        int32_t ron = evaluateHand(r, rules);
        EXPECT_EQ(ron, c.ron) << describe(r);
        ASSERT_EQ(r.yakuCount, static_cast<int>(c.yaku.size())) << describe(r);
        for (size_t i = 0; i < c.yaku.size(); ++i) {
            EXPECT_EQ(r.yaku[i].yaku, c.yaku[i].yaku) << describe(r);
            EXPECT_EQ(r.yaku[i].han, c.yaku[i].han) << describe(r);
        }
        if (c.ron == 0)
            continue;
        if (c.han < kYm) {
            EXPECT_EQ(r.fu, c.fu) << describe(r);
        }
        EXPECT_EQ(r.han, c.han);
        EXPECT_EQ(r.dealerShare, c.dealerShare);
        EXPECT_EQ(r.nonDealerShare, c.nonDealerShare);
    }
}

TEST(mahjong_Evaluation, ScoreTableAtItsEdges)
{
    struct Row {
        int32_t han, fu;
        bool dealer;
        Points p;
    };
    const Row rows[] = {
        {1, 30, true, {15, 5, 0}},    {1, 30, false, {10, 5, 3}},   {2, 25, false, {16, 8, 4}},
        {3, 60, false, {77, 39, 20}}, {3, 70, false, {80, 40, 20}}, {4, 30, false, {77, 39, 20}},
        {4, 40, true, {120, 40, 0}},  {5, 20, false, {80, 40, 20}}, {6, 30, false, {120, 60, 30}},
        {7, 30, true, {180, 60, 0}},  {8, 30, false, {160, 80, 40}}, {10, 30, false, {160, 80, 40}},
        {11, 30, false, {240, 120, 60}}, {12, 30, true, {360, 120, 0}}, {13, 30, false, {320, 160, 80}},
        {199, 30, false, {320, 160, 80}}, {200, 30, false, {640, 320, 160}}, {300, 30, true, {1440, 480, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.han) + " han " + std::to_string(r.fu) + " fu" + (r.dealer ? " dealer" : ""));
        Points p = pointsFor(r.han, r.fu, r.dealer);
        EXPECT_EQ(p.ron, r.p.ron);
        EXPECT_EQ(p.dealerShare, r.p.dealerShare);
        EXPECT_EQ(p.nonDealerShare, r.p.nonDealerShare);
    }
    EXPECT_EQ(roundFu(32), 40);
    EXPECT_EQ(roundFu(25), 25);
    EXPECT_EQ(roundFu(20), 20);
    EXPECT_EQ(limitClass(79, false), 0);
    EXPECT_EQ(limitClass(80, false), 1);
    EXPECT_EQ(limitClass(120, true), 1);
    EXPECT_EQ(limitClass(320, false), 5);
    EXPECT_EQ(limitClass(1440, true), 7);
}

TEST(mahjong_Evaluation, WaitsOfThirteenTiles)
{
    struct WaitCase {
        const char* hand;
        const char* waits;
    };
    const WaitCase cases[] = {
        {"1112345678999m", "123456789m"},
        {"19m19p19s1234567z", "19m19p19s1234567z"},
        {"19m19p19s123456z1m", "7z"},
        {"123m456p789s11z45m", "36m"},
        {"1199m2288p3377s5z", "5z"},
        // Adding a fifth 1m would complete the hand; a kind held four times is no wait.
        {"1111m234p567p789s", ""},
        {"123m456p789s5s 111z+", "5s"},
        {"123m456p789s1z 222z+ ", "1z"},
        {"13m55p 111z+ 222z+ 333z+", "2m"},
        {"1m 111z+ 222z+ 333z+ 444z+", "1m"},
        {"1357m2468p1357s19z", ""},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.hand);
        auto hand = parseHand(c.hand);
        ASSERT_TRUE(hand.has_value());
        HandRecord r;
        r.hand = *hand;
        std::vector<int> expected = parseKinds(c.waits);
        ASSERT_EQ(findWaits(r), static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(r.waits[i], expected[i]);
        EXPECT_EQ(r.waits[expected.size()], -1);
    }
}

TEST(mahjong_Evaluation, CompletenessShapes)
{
    auto shapeOf = [](const char* text) {
        auto hand = parseHand(text);
        return hand ? completeShape(concealedCounts(*hand)) : -1;
    };
    EXPECT_EQ(shapeOf("19m19p19s1234567z1m"), kThirteenOrphansShape);
    EXPECT_EQ(shapeOf("1199m2288p3377s5z5z"), kSevenPairsShape);
    EXPECT_EQ(shapeOf("123m456p789s111z2z2z"), kPairAndSets);
    EXPECT_EQ(shapeOf("123m456p789s1234z"), kIncomplete);
    // A sequence never runs from one suit into the next, nor into the honours.
    EXPECT_EQ(shapeOf("89m1p456p789s111z2z2z"), kIncomplete);
    EXPECT_EQ(shapeOf("123m456p89s1z111z2z2z"), kIncomplete);
}

TEST(mahjong_Evaluation, DamagedHandsAreNeverWinningHands)
{
    auto hand = parseHand("123m456p789s111z2z2z");
    ASSERT_TRUE(hand.has_value());
    struct Damage {
        const char* what;
        int position;
        int32_t tile, meld;
        HandFault fault;
    };
    const Damage damages[] = {
        {"a code above 399", 4, 400, 0, HandFault::BadTileCode},
        {"a negative code", 0, -5, 0, HandFault::BadTileCode},
        {"a kind that does not exist", 2, 101, 0, HandFault::BadTileCode},
        {"copy number 4 and up", 5, 114, 0, HandFault::BadTileCode},
        {"a meld code of 7", 3, -1, 7, HandFault::BadMeldCode},
        {"a called set behind concealed tiles", 3, -1, 4, HandFault::MeldMismatch},
        {"a pon code on tiles that are not a triplet", 0, -1, 4, HandFault::MeldMismatch},
        {"a called position 13", 13, -1, 4, HandFault::MeldMismatch},
        {"a fifth copy", 6, 313, 0, HandFault::TooManyCopies},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        HandRecord r;
        r.hand = *hand;
        if (d.tile != -1)
            r.hand.tiles[d.position] = d.tile;
        if (d.meld != 0) {
            r.hand.melds[d.position] = d.meld;
            if (d.position == 0)
                r.hand.melds[1] = r.hand.melds[2] = d.meld;
        }
        if (d.fault == HandFault::TooManyCopies) {
            // 111z 2z 2z and two more east winds: a kind held five times.
            r.hand.tiles[6] = 313;
            r.hand.tiles[7] = 312;
        }
        EXPECT_EQ(checkHand(r.hand).fault, d.fault);
        Rules rules;
        EXPECT_EQ(evaluateHand(r, rules), 0);
        // The wait search clears position 13 first.
        if (d.position != 13) {
            EXPECT_EQ(findWaits(r), 0);
        }
    }
}
