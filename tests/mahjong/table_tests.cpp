// The table calls one by one: evaluation from a script and the published
// results, the wall, seat winds, the human player's calls and kans, riichi
// and furiten, the exhaustive draw, luck, and damaged input reported as
// script errors.
#include "hand_notation.h"
#include "table_fixture.h"

#include <set>

using namespace quoril;
using namespace quoril::mahjong;
namespace sys = quoril::runtime::sys;
using quoril::mahjong::testing::parseHand;
using quoril::mahjong::testing::tileCode;

namespace {

// Tests the mahjong calls through the variables a script would use: a test writes a hand and the
// table state, makes a call and checks its result, the variables it changed and the box texts it
// caused. Hands come from the text notation and are written with their melds. An empty list of new
// boxes shows that a call raised no script error. create and set are made public because the
// damage functions in the test of bad input reach them through a reference to the fixture.
class mahjong_Table : public quoril::testing::TableFixture {
public:
    using TableFixture::create;
    using TableFixture::set;

protected:
    // A malformed text fails the test here but returns from this helper only, so the lines after
    // the call still run.
    void setHandText(int player, const char* text)
    {
        auto h = parseHand(text);
        ASSERT_TRUE(h.has_value()) << text;
        setHand(player, std::vector<int32_t>(h->tiles.begin(), h->tiles.end()),
                std::vector<int32_t>(h->melds.begin(), h->melds.end()));
    }
    // Looking uses up the boxes: texts that do not match are forgotten too, so a second look sees
    // only what came after the first.
    bool reported(const std::string& part)
    {
        for (const std::string& b : takeBoxes())
            if (b.find(part) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

// The tiles are 123m twice, 456p, 789s and a pair of 9s, won on 3m by a player who is not the
// dealer. The wait on one end gives 20 + 10 + 2 = 32 fu, rounded up to 40.
TEST_F(mahjong_Table, EvaluationFromAScriptPublishesTheResult)
{
    setHandText(kHuman, "11223m456p789s99s3m");
    set("@M_my_kaze@GLOBAL", 1);
    // The pushed 3 is the human player's number and the single argument of the first call; the
    // other two calls take none. Results go to globals, since the script has no other way to hand
    // them to the test.
    runSource(".entry main\n.function $main@GLOBAL\nmain:\n"
              "    push.i 3\n    sys 0xAEFC64DA 1\n    put.i @r@GLOBAL\n"
              "    sys 0x5C9761C5 0\n    put.i @w@GLOBAL\n"
              "    sys 0xE316A8F2 0\n    put.i @p@GLOBAL\n    ret\n");
    // 40 fu and 1 han give a base of 40 * 8 = 320; four times that is 1280, rounded up to 1300 and
    // kept as 13.
    EXPECT_EQ(globalInt("@r@GLOBAL"), 13);
    EXPECT_EQ(globalInt("@w@GLOBAL"), 1);
    EXPECT_EQ(get("@M_yaku_no#@GLOBAL", 0, 0), static_cast<int>(Yaku::DoubleSequence));
    // The list of yaku ends with -1, so exactly one was found.
    EXPECT_EQ(get("@M_yaku_no#@GLOBAL", 0, 1), -1);
    EXPECT_EQ(get("@M_yaku_han#@GLOBAL", 0, 0), 1);
    EXPECT_EQ(get("@M_yaku_fu_total@GLOBAL"), 40);
    EXPECT_EQ(get("@M_yaku_han_total@GLOBAL"), 1);
    EXPECT_EQ(get("@M_yaku_score@GLOBAL"), 13);
    // The tsumo shares are published as well: the dealer would pay 2 * 320 = 640, rounded to 700,
    // and the others 320, rounded to 400.
    EXPECT_EQ(get("@M_yaku_score_oya@GLOBAL"), 7);
    EXPECT_EQ(get("@M_yaku_score_ko@GLOBAL"), 4);
    EXPECT_EQ(get("@M_yaku_my_kaze@GLOBAL"), 1);
    EXPECT_EQ(get("@M_yaku_man_total@GLOBAL"), 0);
    EXPECT_EQ(takeBoxes(), std::vector<std::string>());
}

// The four evaluations build on each other: the settings of one step stay in force for the next,
// so their order matters.
TEST_F(mahjong_Table, UraDoraCountOnlyInRiichiAndKanDoraOnlyWhenOn)
{
    setHandText(kHuman, "11223m456p789s99s3m");
    set("@M_my_kaze@GLOBAL", 1);
    set("@M_dora#@GLOBAL", tileCode("9m"), 0, 0);    // 1m: two dora
    set("@M_dora#@GLOBAL", tileCode("3p"), 0, 1);    // 4p: one more
    set("@M_dora_ura#@GLOBAL", tileCode("8s"), 0, 0); // 9s: two
    // The base of 40 * 64 = 2560 is capped at 2000, which makes 8000. The ura indicator is already
    // set but adds nothing without riichi.
    EXPECT_EQ(call(sys::mahjong_ron_points, {kHuman}), 80); // 1 + 3 dora: 4 han 40 fu
    set("@ConEn@GLOBAL", 1);
    set("#kandora@CONFIG", 0);
    // 40 * 32 = 1280, four times that is 5120, rounded up to 5200.
    EXPECT_EQ(call(sys::mahjong_ron_points, {kHuman}), 52); // the first indicator only: 3 han 40 fu
    set("@M_my_is_reach@GLOBAL", 1);
    EXPECT_EQ(call(sys::mahjong_ron_points, {kHuman}), 120); // riichi and the ura dora: 6 han
    set("#uradora@CONFIG", 0);
    // Without the ura dora there remain the yaku, riichi and two dora from the first indicator: 4
    // han and the capped 8000 again.
    EXPECT_EQ(call(sys::mahjong_ron_points, {kHuman}), 80);
}

TEST_F(mahjong_Table, WallsByModeAndTheEmptyWall)
{
    struct Mode {
        int mode, tiles, drawsLeft;
    };
    // For four and three players the draws left are the tiles less 14 and 13 for each hand: 136 -
    // 14 - 52 = 70 and 108 - 14 - 39 = 55. Mode 2 does not follow this sum, which would give 96,
    // but is expected at 40.
    for (Mode m : {Mode {4, 136, 70}, Mode {3, 108, 55}, Mode {2, 136, 40}}) {
        SCOPED_TRACE(m.mode);
        set("@M_maj_mode@GLOBAL", m.mode);
        call(sys::mahjong_new_wall);
        EXPECT_EQ(get("@M_pi_tumo_nokori@GLOBAL"), m.drawsLeft);
        std::set<int32_t> seen;
        // Draws the wall down to its last tile, well past the count of draws left, to see its full
        // content.
        for (int i = 0; i < m.tiles; ++i) {
            int32_t t = call(sys::mahjong_draw);
            ASSERT_TRUE(isTileCode(t));
            // Three players do without characters 2 to 8, seven kinds of four copies: 136 - 28 =
            // 108.
            EXPECT_FALSE(m.mode == 3 && kindOf(t) >= 2 && kindOf(t) <= 8);
            seen.insert(t);
        }
        // The set drops repeats, so its size proves that no code came twice.
        EXPECT_EQ(seen.size(), static_cast<size_t>(m.tiles));
        EXPECT_EQ(takeBoxes(), std::vector<std::string>());
        // One draw too many gives -1 and a box; the check above has just emptied the list, so the
        // text found next belongs to this draw.
        EXPECT_EQ(call(sys::mahjong_draw), -1);
        EXPECT_TRUE(reported("山に牌が残っていません"));
    }
}

TEST_F(mahjong_Table, SeatWindsByMode)
{
    // A -1 marks a seat that the mode does not have; its variable is not checked.
    struct Row {
        int mode, firstDealer, rotation;
        int com0, com1, com2, human;
    };
    // A wind is the distance from the current dealer, who is the first dealer moved on by the
    // rotation. In the second row 1 + 1 makes computer 2 the dealer, the human gets 1, computer 0
    // gets 2 and computer 1 gets 3. With two players the winds are 0 and 2.
    const Row rows[] = {
        {4, 0, 0, 0, 1, 2, 3}, {4, 1, 1, 2, 3, 0, 1}, {4, 3, 2, 3, 0, 1, 2},
        {3, 0, 0, 0, 1, -1, 2}, {3, 3, 0, 1, 2, -1, 0}, {3, 1, 1, 1, 2, -1, 0},
        {2, 0, 0, 0, -1, -1, 2}, {2, 1, 0, 2, -1, -1, 0}, {2, 0, 1, 2, -1, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << r.mode << " dealer " << r.firstDealer << " rotation " << r.rotation);
        set("@M_maj_mode@GLOBAL", r.mode);
        set("@M_tatioya@GLOBAL", r.firstDealer);
        set("@M_ba_mawari@GLOBAL", r.rotation);
        call(sys::mahjong_seat_winds);
        EXPECT_EQ(get("@M_com_kaze#@GLOBAL", 0, 0), r.com0);
        if (r.com1 >= 0) {
            EXPECT_EQ(get("@M_com_kaze#@GLOBAL", 0, 1), r.com1);
        }
        if (r.com2 >= 0) {
            EXPECT_EQ(get("@M_com_kaze#@GLOBAL", 0, 2), r.com2);
        }
        EXPECT_EQ(get("@M_my_kaze@GLOBAL"), r.human);
    }
}

TEST_F(mahjong_Table, HumanCallsMoveTheSetToTheFront)
{
    set("@M_last_sute_pl@GLOBAL", 0);
    setHandText(kHuman, "2355m456p789s112z");
    // The hand's own 5m are copies 0 and 1, so the called tile is given as copy 2, code 52, which
    // the hand does not hold.
    call(sys::mahjong_pon, {kHuman, tileCode("5m") - 1});
    std::vector<int32_t> h = hand(kHuman), m = hand(kHuman, true);
    EXPECT_EQ(kindOf(h[0]), 5);
    EXPECT_EQ(kindOf(h[2]), 5);
    // The three front positions carry the pon code, and position 3 shows that the marking stops
    // there.
    EXPECT_EQ(m[0], 4);
    EXPECT_EQ(m[2], 4);
    EXPECT_EQ(m[3], 0);
    // The mark for the discarder's seat is looked up at position 2 - 0 = 2 of the set.
    EXPECT_EQ(get("@M_my_naki_flag2#@GLOBAL", 0, 2), 1); // 2 - M_last_sute_pl
    // The 13 tiles and the called one fill all 14 positions, so the rest is sorted up to the last
    // place with no empty one left.
    EXPECT_TRUE(std::is_sorted(h.begin() + 3, h.end()));
    EXPECT_TRUE(isTileCode(h[13]));

    // A chi carries the code of the tile called: 2 for the middle one.
    setHandText(kHuman, "1355m456p789s112z");
    call(sys::mahjong_chi, {kHuman, tileCode("2m"), 1});
    m = hand(kHuman, true);
    EXPECT_EQ(m[0], 2);
    // The called 2m sits between 1m and 3m, in line with meld code 2.
    EXPECT_EQ(kindOf(hand(kHuman)[1]), 2);

    // Without the tiles the call is refused and reported.
    setHandText(kHuman, "1355m456p789s112z");
    call(sys::mahjong_pon, {kHuman, tileCode("9p")});
    EXPECT_TRUE(reported("必要な牌がありません"));
    // The refused call leaves the melds at the zeros written by setHandText.
    EXPECT_EQ(hand(kHuman, true)[0], 0);
}

TEST_F(mahjong_Table, KansAndTheKanCount)
{
    // A concealed kan of the drawn tile, then an added kan to a pon.
    setHandText(kHuman, "5551m456p789s112z5m");
    // The fourth 5m is the last tile of the text and so lies at the draw position.
    EXPECT_EQ(call(sys::mahjong_may_kan, {0}), 1);
    // The result tells the kinds of kan apart: 1 for this concealed one, 0 for the added one
    // below.
    EXPECT_EQ(call(sys::mahjong_kan, {kHuman, tileCode("5m")}), 1);
    EXPECT_EQ(hand(kHuman, true)[0], -1);
    // Four tiles now take three positions, which empties the draw position for the replacement
    // tile.
    EXPECT_EQ(hand(kHuman)[13], 600);
    EXPECT_EQ(get("@M_kan_kazu@GLOBAL"), 1);
    EXPECT_EQ(get("@O_is_kan_cyokugo@GLOBAL"), 1);

    setHandText(kHuman, "1m456p789s112z 555m+");
    set("@M_my_pre_te#@GLOBAL", tileCode("5m"), 0, 13);
    // The pon in the text took copies 0 to 2 of 5m, so tileCode's copy 3, code 53, is the one
    // missing.
    EXPECT_EQ(call(sys::mahjong_may_kan, {0}), 1);
    EXPECT_EQ(call(sys::mahjong_kan, {kHuman, tileCode("5m")}), 0);
    // Adding the tile turns the pon's code 4 into 5, while the set stays at the front.
    EXPECT_EQ(hand(kHuman, true)[0], 5);
    EXPECT_EQ(hand(kHuman)[13], 600);
    EXPECT_EQ(get("@M_kan_kazu@GLOBAL"), 2);

    // The fourth kan of a player who holds three: no further kan.
    setHandText(kHuman, "5m4444z 1111m# 2222p# 3333s#");
    set("@M_kan_kazu@GLOBAL", 3);
    // The concealed tiles are 5m and four 4z, with the last 4z at the draw position.
    EXPECT_EQ(call(sys::mahjong_kan, {kHuman, tileCode("4z")}), 1);
    // The count becomes -1 instead of 4, and the next check then refuses a kan.
    EXPECT_EQ(get("@M_kan_kazu@GLOBAL"), -1);
    EXPECT_EQ(call(sys::mahjong_may_kan, {1}), 0);
    EXPECT_EQ(takeBoxes(), std::vector<std::string>());
}

TEST_F(mahjong_Table, RiichiCheckAndFuriten)
{
    setHandText(kHuman, "123m456p789s1z222z3z");
    // The check does not just answer yes or no: it also marks the discards that keep the hand
    // ready, which the loop below reads.
    EXPECT_EQ(call(sys::mahjong_riichi_check), 1);
    // Discarding 1z or 3z leaves a single wait on the other; nothing else does.
    for (int i = 0; i < 14; ++i) {
        // The tile is read back after the call, so the mark is compared with the tile now at that
        // position, whatever the order of the hand.
        int32_t t = hand(kHuman)[i];
        bool expected = kindOf(t) == 31 || kindOf(t) == 33;
        EXPECT_EQ(get("@M_reach_sel_stat#@GLOBAL", 0, i), expected ? 1 : 0) << i;
    }
    set("@M_my_is_reach@GLOBAL", 1);
    // A player who has already declared riichi cannot do so again, even with the same hand.
    EXPECT_EQ(call(sys::mahjong_riichi_check), 0);
    set("@M_my_is_reach@GLOBAL", 0);
    setHandText(kHuman, "456p789s1z222z3z 123m-");
    EXPECT_EQ(call(sys::mahjong_riichi_check), 0); // an open hand

    setHandText(kHuman, "123m456p789s11z22z");
    // The two pairs wait for each other's third tile, 1z or 2z.
    EXPECT_EQ(call(sys::mahjong_wait_kinds, {kHuman}), 2);
    EXPECT_EQ(call(sys::mahjong_is_furiten, {kHuman}), 0);
    set("@M_my_sute#@GLOBAL", tileCode("2z"), 0, 0);
    // One discarded wait is enough: 1z was not thrown, yet the player is furiten.
    EXPECT_EQ(call(sys::mahjong_is_furiten, {kHuman}), 1);
}

TEST_F(mahjong_Table, ExhaustiveDrawPaymentsByModeAndReadyPlayers)
{
    struct Row {
        int mode;
        bool alternate;
        std::vector<bool> ready; // computers 0.., then the human
        std::vector<int> change;
        int result; // dealer (computer 0) ready
    };
    // The players who are not ready pay 30 in all, shared evenly on both sides: one ready player
    // takes 10 from each of three, two take 15 each. Nothing moves when all or none are ready. The
    // alternate row differs in that the single ready player's score stays as it was while the
    // others still pay 10.
    const Row rows[] = {
        {4, false, {true, false, false, false}, {30, -10, -10, -10}, 1},
        {4, false, {true, true, false, false}, {15, 15, -15, -15}, 1},
        {4, false, {false, true, true, true}, {-30, 10, 10, 10}, 0},
        {4, false, {true, true, true, true}, {0, 0, 0, 0}, 1},
        {4, false, {false, false, false, false}, {0, 0, 0, 0}, 0},
        {4, true, {true, false, false, false}, {0, -10, -10, -10}, 1},
        {3, false, {false, false, true}, {-15, -15, 30}, 0},
        {3, false, {true, false, true}, {15, -30, 15}, 1},
        {2, false, {false, true}, {-15, 15}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << r.mode << " ready " << ::testing::PrintToString(r.ready));
        set("@M_maj_mode@GLOBAL", r.mode);
        set("@InSuv@GLOBAL", r.alternate);
        // The human takes the last place in the lists, after the mode - 1 computer players.
        int computers = r.mode - 1;
        for (int p = 0; p < computers; ++p) {
            set("@M_com_is_tenpai#@GLOBAL", r.ready[p], 0, p);
            set("@M_com_score#@GLOBAL", 250, 0, p);
            set("@M_com_kaze#@GLOBAL", p, 0, p);
        }
        set("@M_my_kaze@GLOBAL", computers);
        set("@M_my_score@GLOBAL", 250);
        // A computer player's readiness is set by its flag, the human's through a hand: the first
        // text waits for 1z or 2z, the second is far from ready.
        setHandText(kHuman, r.ready[computers] ? "123m456p789s11z22z" : "13579m2468p1357s");
        // The result follows computer 0, who has wind 0 and so is the dealer in each row.
        EXPECT_EQ(call(sys::mahjong_exhaustive_draw), r.result);
        for (int p = 0; p < computers; ++p)
            EXPECT_EQ(get("@M_com_score#@GLOBAL", 0, p) - 250, r.change[p]) << "computer " << p;
        EXPECT_EQ(get("@M_my_score@GLOBAL") - 250, r.change[computers]);
    }
}

TEST_F(mahjong_Table, LuckBendsTheDraws)
{
    call(sys::mahjong_new_wall);
    // With unluck 100 a ready computer player never gets a lucky draw: it
    // takes the next plain tile.
    set("@M_com_is_tenpai#@GLOBAL", 1, 0, 0);
    set("@com_unluck#@GLOBAL", 100, 0, 0);
    set("@com_luck#@GLOBAL", 100, 0, 0);
    setHandText(0, "123m456p789s11z22z");
    for (int i = 0; i < 20; ++i) {
        // The next tile must be read before the call, because the draw moves the wall on.
        int32_t next = m_table.wall().tileAt(m_table.wall().position());
        EXPECT_EQ(call(sys::mahjong_computer_draw, {0}), next);
    }
    // Without luck a human draw takes the next tile; with luck 115 every
    // draw is the best of the next five, the other four going back.
    setHandText(kHuman, "123m456p789s11z22z");
    for (int i = 0; i < 10; ++i) {
        int32_t next = m_table.wall().tileAt(m_table.wall().position());
        EXPECT_EQ(call(sys::mahjong_human_draw), next);
    }
    set("@M_my_luck@GLOBAL", 115);
    int notTheNext = 0;
    for (int i = 0; i < 30; ++i) {
        // The five candidates and the remaining count are taken before the draw as well, since it
        // changes both.
        const Wall& wall = m_table.wall();
        std::set<int32_t> five;
        for (int j = 0; j < 5; ++j)
            five.insert(wall.tileAt(wall.position() + j));
        int32_t next = wall.tileAt(wall.position());
        int before = wall.remaining();
        int32_t t = call(sys::mahjong_human_draw);
        EXPECT_TRUE(five.count(t)) << t;
        // Five tiles are looked at, but just one leaves the wall.
        EXPECT_EQ(wall.remaining(), before - 1);
        notTheNext += t != next;
    }
    // A draw that ignored luck would leave this count at 0.
    EXPECT_GT(notTheNext, 10);
    EXPECT_EQ(takeBoxes(), std::vector<std::string>());
}

TEST_F(mahjong_Table, DiscardPositionChancesFollowTheDiscardCount)
{
    call(sys::mahjong_new_wall);
    setHandText(0, "123m456p789s11z22z");
    int fromHand = 0;
    for (int i = 0; i < 2000; ++i)
        fromHand += call(sys::mahjong_discard_position, {0}) < 13;
    EXPECT_EQ(fromHand, 2000); // no discards yet: always a hand tile
    // Eighteen discards of 1p; the repeated copies do not matter, as the test is about how many
    // there are.
    for (int i = 0; i < 18; ++i)
        set("@M_com_sute#@GLOBAL", 11 * 10 + (i % 4), 0, i);
    fromHand = 0;
    for (int i = 0; i < 2000; ++i)
        fromHand += call(sys::mahjong_discard_position, {0}) < 13;
    // The bounds are 520 and 680 around an expected 600, or 30 in 100. That is nearly four
    // standard deviations to each side, so chance alone should rarely break them.
    EXPECT_GT(fromHand, 2000 * 26 / 100);
    EXPECT_LT(fromHand, 2000 * 34 / 100);
    // A hand with called sets never discards from them.
    setHandText(0, "456p789s11z22z 123m-");
    // The called chi fills positions 0 to 2, so a discard must come from 3 or later.
    for (int i = 0; i < 200; ++i)
        EXPECT_GE(call(sys::mahjong_discard_position, {0}), 3);
}

TEST_F(mahjong_Table, TheMenuSettingsComeFromTheUserSettings)
{
    EXPECT_EQ(call(sys::mahjong_difficulty_setting), 1);
    EXPECT_EQ(call(sys::mahjong_speed_setting), 1);
    // The settings change after the first calls and the new values show at once, so a call must
    // not keep an old one. The 9 comes back as 4.
    m_settings.user["NANIDO"] = 9;
    m_settings.user["GameSpeed"] = 2;
    EXPECT_EQ(call(sys::mahjong_difficulty_setting), 4);
    EXPECT_EQ(call(sys::mahjong_speed_setting), 2);
}

TEST_F(mahjong_Table, DamagedInputIsReportedAndNothingIsTouched)
{
    // One kind of damage: apply spoils a sound table, then the call with args must show a box
    // containing report. apply is a plain function pointer, so its lambdas can capture nothing and
    // get the fixture as an argument.
    struct Damage {
        const char* what;
        void (*apply)(mahjong_Table&);
        runtime::SyscallId call;
        std::vector<int32_t> args;
        const char* report;
    };
    const Damage damages[] = {
        {"a mode of 5", [](mahjong_Table& t) { t.set("@M_maj_mode@GLOBAL", 5); }, sys::mahjong_new_wall, {},
         "麻雀の人数"},
        {"a mode of 0 for an evaluation", [](mahjong_Table& t) { t.set("@M_maj_mode@GLOBAL", 0); },
         sys::mahjong_ron_points, {kHuman}, "麻雀の人数"},
        {"a tile code out of range", [](mahjong_Table& t) { t.set("@M_my_pre_te#@GLOBAL", 999, 0, 4); },
         sys::mahjong_is_winning, {}, "牌コードが範囲外"},
        {"a meld code that does not match its group",
         [](mahjong_Table& t) {
             // The hand starts with 123m, which a pon code cannot describe.
             for (int i = 0; i < 3; ++i)
                 t.set("@M_my_naki_flag#@GLOBAL", 4, 0, i);
         },
         sys::mahjong_wait_kinds, {kHuman}, "鳴きフラグと面子"},
        {"five copies of a tile",
         [](mahjong_Table& t) {
             // Writes 310, 311, 312, 313 and 310 again: five tiles of kind 31 for computer player
             // 1.
             for (int i = 0; i < 5; ++i)
                 t.set("@M_com_pre_te#@GLOBAL", 310 + (i % 4), 1, i);
         },
         sys::mahjong_computer_draw, {1}, "5枚以上"},
        {"a player that is not at the table", [](mahjong_Table&) {}, sys::mahjong_ron_points, {7}, "プレイヤー番号"},
        {"a computer player of a mode without it", [](mahjong_Table& t) { t.set("@M_maj_mode@GLOBAL", 2); },
         sys::mahjong_computer_draw, {2}, "プレイヤー番号"},
        {"a kan count out of range", [](mahjong_Table& t) { t.set("@M_kan_kazu@GLOBAL", 9); }, sys::mahjong_kan,
         {kHuman, 10}, "カンの数"},
        {"a hand array too short", [](mahjong_Table& t) { t.create({"@M_my_pre_te#@GLOBAL", 1, 10, 600}); },
         sys::mahjong_is_winning, {}, "要素数が足りません"},
        {"a hand variable of another type",
         [](mahjong_Table& t) { t.create({"@M_my_naki_flag#@GLOBAL", 0, 0, 0}); }, sys::mahjong_is_winning, {},
         "item[@M_my_naki_flag#@GLOBAL]が発見できませんでした"},
    };
    // Creating all variables anew for each row also undoes damage to their shape, such as the
    // short hand array, so the rows do not depend on each other.
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // A sound table first, then the damage.
        for (const quoril::testing::TableVariable& v : quoril::testing::kTableVariables)
            create(v);
        call(sys::mahjong_new_wall);
        setHandText(kHuman, "123m456p789s11z22z");
        setHand(1, {110, 120, 130});
        // Drops boxes from the preparation, so that a report found later comes from the damage.
        takeBoxes();
        d.apply(*this);
        // Taken after the damage and just before the call, so a difference can come from the call
        // alone.
        int position = m_table.wall().position();
        call(d.call, d.args);
        EXPECT_TRUE(reported(d.report));
        EXPECT_EQ(m_table.wall().position(), position) << "the wall was touched";
    }
}

TEST_F(mahjong_Table, ListsFollowTheLengthOfTheScriptsArrays)
{
    // A discard list of three elements without its -1 end is read as three discards.
    create({"@M_my_sute#@GLOBAL", 1, 3, tileCode("2z")});
    setHandText(kHuman, "123m456p789s11z22z");
    // The three elements are all 2z, one of the two waits, and no -1 follows them: the length of
    // the array has to end the search.
    EXPECT_EQ(call(sys::mahjong_is_furiten, {kHuman}), 1);
    // A dora list of one element takes one indicator and no more.
    create({"@M_dora#@GLOBAL", 1, 1, -1});
    call(sys::mahjong_new_wall);
    call(sys::mahjong_add_dora);
    call(sys::mahjong_add_dora);
    EXPECT_TRUE(isTileCode(get("@M_dora#@GLOBAL", 0, 0)));
    // The second call finds the dora list full but still adds to the ura list, which has room for
    // seven: each list is bounded by its own length.
    EXPECT_TRUE(isTileCode(get("@M_dora_ura#@GLOBAL", 0, 1)));
    // A full list is not an error, so no box appears.
    EXPECT_EQ(takeBoxes(), std::vector<std::string>());
}
